PRAGMA page_size = 512;
CREATE TABLE PLIst (PLID, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
                    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'one'), ('abc', 'text key'), (0, 'zero'), (' 12 apples', 'apples'),
  (12, 'twelve'), (x'41', 'blob key');
