PRAGMA page_size = 512;
CREATE TABLE PLIst (PLID INTEGER, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
                    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'a'), (1, 'b'), (NULL, 'c'), (4, x'00ff');
