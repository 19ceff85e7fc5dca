-- Tolvanik database schema. Numeric columns accept numbers and numeric text; STRICT refuses
-- other text, so a value that is not a number fails with the database's own error.

CREATE TABLE t_gp (
  id      INTEGER PRIMARY KEY AUTOINCREMENT,
  code    TEXT NOT NULL,
  name    TEXT,
  class   TEXT,
  py      TEXT,
  zgb     ANY,
  ltg     ANY,
  wlt     ANY,
  lb      ANY
) STRICT;
CREATE INDEX t_gp_code ON t_gp(code);

CREATE TABLE t_ss (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  code      TEXT NOT NULL UNIQUE,
  name      TEXT,
  "check"   INTEGER NOT NULL DEFAULT 1,
  check1    INTEGER NOT NULL DEFAULT 1,
  cbj       REAL,
  cygf      INTEGER,
  jg        REAL,
  dp        REAL,
  hsl       REAL,
  zxj       REAL,
  lr        REAL,
  zdf       REAL,
  zde       REAL,
  cje       REAL,
  cjl       REAL,
  kpj       REAL,
  zspj      REAL,
  zgj       REAL,
  zdj       REAL,
  ztj       REAL,
  dtj       REAL,
  hs        REAL,
  syl       REAL,
  zf        REAL,
  zsz       REAL,
  ltsz      REAL,
  wp        REAL,
  np        REAL,
  lzs       INTEGER,
  lds       INTEGER,
  cps       INTEGER,
  scj       REAL,
  qs        TEXT,
  tb        TEXT,
  buy1 REAL, buy2 REAL, buy3 REAL, buy4 REAL, buy5 REAL,
  buy_num1 REAL, buy_num2 REAL, buy_num3 REAL, buy_num4 REAL, buy_num5 REAL,
  sell1 REAL, sell2 REAL, sell3 REAL, sell4 REAL, sell5 REAL,
  sell_num1 REAL, sell_num2 REAL, sell_num3 REAL, sell_num4 REAL, sell_num5 REAL,
  -- Shown only by hidden columns of the desktop windows; nothing writes them.
  jg_bl_tf  INTEGER,
  dp_bl_tf  INTEGER,
  zf5 REAL, zf10 REAL, zf15 REAL, zf20 REAL, zf30 REAL,
  ttime     TEXT,
  k5 REAL, k10 REAL, k15 REAL, k20 REAL, k25 REAL, k30 REAL, k60 REAL,
  d5_hj     REAL,
  lzts      INTEGER,
  ldts      INTEGER,
  cpts      INTEGER,
  yc        ANY,
  j3 REAL, j5 REAL, j10 REAL, j15 REAL, j30 REAL, j60 REAL,
  "提示"    TEXT
) STRICT;

CREATE TABLE t_ss_dp (
  id    INTEGER PRIMARY KEY AUTOINCREMENT,
  code  TEXT NOT NULL,
  name  TEXT,
  zs    REAL,
  zde   REAL,
  zdf   REAL,
  cjl   REAL,
  scj   REAL,
  lzs   INTEGER,
  lds   INTEGER,
  cps   INTEGER,
  kpj   REAL,
  zsp   REAL,
  zg    REAL,
  zd    REAL
) STRICT;

CREATE TABLE t_ls_k (
  id     INTEGER PRIMARY KEY AUTOINCREMENT,
  code   TEXT NOT NULL,
  name   TEXT,
  ddate  TEXT,
  spj    REAL,
  zgj    REAL,
  zdj    REAL,
  kpj    REAL,
  zspj   REAL,
  cjl    REAL,
  cje    REAL,
  zde    REAL,
  zdf    REAL,
  fsl    REAL,
  ce     REAL
) STRICT;
CREATE INDEX t_ls_k_code_day ON t_ls_k(code, ddate);

CREATE TABLE t_k (
  id    INTEGER PRIMARY KEY AUTOINCREMENT,
  code  TEXT NOT NULL,
  name  TEXT,
  k5 REAL, k10 REAL, k15 REAL, k20 REAL, k25 REAL, k30 REAL, k60 REAL
) STRICT;
CREATE INDEX t_k_code ON t_k(code);

CREATE TABLE t_cj_mx (
  id     INTEGER PRIMARY KEY AUTOINCREMENT,
  code   TEXT NOT NULL,
  name   TEXT,
  ddate  TEXT,
  ttime  TEXT,
  cjj    REAL,
  jgbd   REAL,
  cjl    REAL,
  cje    REAL,
  xz     TEXT
) STRICT;
CREATE INDEX t_cj_mx_code_day ON t_cj_mx(code, ddate);

CREATE TABLE t_yj (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,
  code     TEXT,
  name     TEXT,
  tf       INTEGER NOT NULL DEFAULT 0,
  zgkpj    REAL,
  zgkpjzf  REAL,
  zgcbj    REAL,
  zglr     REAL,
  yllrbl   REAL,
  zjzgj    REAL,
  zbl1     REAL,
  zbl3     REAL,
  zbl5     REAL,
  dpkpj    REAL,
  dpkpjzf  REAL,
  dpcbj    REAL,
  dplr     REAL,
  kblrbl   REAL,
  zjzdj    REAL,
  dbl1     REAL,
  dbl3     REAL,
  dbl5     REAL,
  dtjce    REAL,
  mcjce    REAL,
  mrjce    REAL,
  mcj      REAL,
  mrj      REAL,
  cxg_tf   INTEGER NOT NULL DEFAULT 0,
  cxd_tf   INTEGER NOT NULL DEFAULT 0,
  zgcbjbl  REAL,
  dpcbjbl  REAL
) STRICT;

CREATE TABLE t_zxg (
  id    INTEGER PRIMARY KEY AUTOINCREMENT,
  code  TEXT,
  name  TEXT
) STRICT;
