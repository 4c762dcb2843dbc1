PRAGMA page_size = 512;
CREATE TABLE PLIst (PLID INT PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
                    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
INSERT INTO PLIst (PLID, ATitel) VALUES (2.9, 'float row'), (2, 'two'), (3, 'three');
