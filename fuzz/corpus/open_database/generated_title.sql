PRAGMA page_size = 512;
CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT GENERATED ALWAYS AS ('gen ' || APfad),
                    APfad TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT,
                    Af6 TEXT AS (upper(APfad)) STORED);
INSERT INTO PLIst (PLID, APfad) VALUES (1, 'p'), (2, 'q');
