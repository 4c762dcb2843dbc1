PRAGMA page_size = 512;
PRAGMA journal_mode = WAL;
CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
                    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
INSERT INTO PLIst (PLID, ATitel) VALUES (7, 'Seven');
