PRAGMA page_size = 512;
CREATE TABLE plist (extra, af6 CLOB, Af5, Af4 BLOB, Af3 VARCHAR, Af2 LONGTEXT, Af1 TEXT, aopenv TEXT,
                    ARegist TEXT, APfad TEXT, ATitel TEXT, plid TEXT);
INSERT INTO plist VALUES (1, 'x', NULL, x'41', 'y', '', 'z', NULL, NULL, 'p', 't', '0x1F');
CREATE INDEX PLIstTitle ON plist (ATitel);
