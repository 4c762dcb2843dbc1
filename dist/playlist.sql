-- The playlist table that playlistedit shows and edits. To make a new
-- playlist database (the file must not exist yet, or be empty):
--   sqlite3 /path/to/playlist.db < playlist.sql
CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
                    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
