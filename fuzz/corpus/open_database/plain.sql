PRAGMA page_size = 512;
CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
                    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
INSERT INTO PLIst (PLID, ATitel, APfad, ARegist) VALUES
  (1, 'Morning Song', '/music/morning.mp3', 'A1'), (2, NULL, '/music/2.ogg', ''), (3, 'Café', NULL, NULL);
