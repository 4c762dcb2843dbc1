-- The rows of a small playlist for trying the program out, added to the
-- table that dist/playlist.sql creates (the definition the package ships).
INSERT INTO PLIst (PLID, ATitel, APfad, ARegist, AOpenv) VALUES
  (1, 'Morning Song', '/music/morning.mp3', 'A1', 'yes'),
  (2, 'Evening Blues', '/music/evening.ogg', 'A2', NULL),
  (3, 'Café del Mar', '/music/cafe.flac', NULL, NULL),
  (4, 'Rock''n''Roll', '/music/rnr.mp3', 'B1', 'no'),
  (5, NULL, '/music/unknown.wav', NULL, NULL),
  (6, '', '/music/empty-title.mp3', NULL, NULL),
  (7, 'Nocturne', '/music/nocturne.mp3', 'C3', NULL),
  (8, 'Sunrise', '/music/sunrise.mp3', NULL, 'yes');
