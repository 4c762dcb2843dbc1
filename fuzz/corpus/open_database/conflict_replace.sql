PRAGMA page_size = 512;
CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY DESC ON CONFLICT REPLACE,
                    ATitel TEXT UNIQUE ON CONFLICT REPLACE, APfad TEXT NOT NULL ON CONFLICT REPLACE DEFAULT hello,
                    ARegist TEXT DEFAULT x'00ff41', AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT,
                    Af6 TEXT);
INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'one'), (2, 'Fuzzed ''title'' "quoted"'), (77, 'seventy-seven');
