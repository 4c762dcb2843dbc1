PRAGMA page_size = 512;
CREATE TABLE PLIst (PLID INTEGER, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
                    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT, PRIMARY KEY (PLID, ATitel));
INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'ab' || char(0) || 'cd'), (1, 'ab'), (1, x'41'), (1, 'A');
