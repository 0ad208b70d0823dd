SET SQL DIALECT 1;
SET NAMES WIN1251;

/* Tarvik 1.9 database. Dialect 1: DATE holds date and time, NUMERIC(15,2) is kept as DOUBLE.
   No foreign keys: old databases carry dangling references, which the converter repairs. */

/* ---------- users and rights ---------- */

CREATE GENERATOR idotdel;
CREATE GENERATOR idusers;

CREATE TABLE otdel (
  idotdel     INTEGER NOT NULL,
  otdel       VARCHAR(50),
  CONSTRAINT pk_otdel PRIMARY KEY (idotdel)
);

CREATE TABLE users (
  iduser      INTEGER NOT NULL,
  idotdel     INTEGER,
  name        VARCHAR(50),
  pass        VARCHAR(20),
  email       VARCHAR(80),
  phone       VARCHAR(40),
  CONSTRAINT pk_users PRIMARY KEY (iduser)
);
CREATE INDEX users_idotdel ON users (idotdel);

/* one old right code per row; duplicates occur */
CREATE TABLE prava (
  iduser      INTEGER,
  idpravo     INTEGER
);
CREATE INDEX prava_iduser ON prava (iduser);

/* ---------- company classifiers ---------- */

CREATE GENERATOR idreklama;
CREATE GENERATOR idreklama2;
CREATE GENERATOR idsegment;
CREATE GENERATOR idsegment2;
CREATE GENERATOR idcountry;
CREATE GENERATOR idregion;
CREATE GENERATOR idpersp;

CREATE TABLE reklama (
  idreklama   INTEGER NOT NULL,
  reklama     VARCHAR(50),
  CONSTRAINT pk_reklama PRIMARY KEY (idreklama)
);

CREATE TABLE reklama2 (
  idreklama2  INTEGER NOT NULL,
  idreklama   INTEGER,
  reklama2    VARCHAR(50),
  CONSTRAINT pk_reklama2 PRIMARY KEY (idreklama2)
);
CREATE INDEX reklama2_idreklama ON reklama2 (idreklama);

CREATE TABLE segmentt (
  idsegment   INTEGER NOT NULL,
  segmentt    VARCHAR(50),
  CONSTRAINT pk_segmentt PRIMARY KEY (idsegment)
);

CREATE TABLE segmentt2 (
  idsegment2  INTEGER NOT NULL,
  idsegment   INTEGER,
  segmentt2   VARCHAR(50),
  CONSTRAINT pk_segmentt2 PRIMARY KEY (idsegment2)
);
CREATE INDEX segmentt2_idsegment ON segmentt2 (idsegment);

CREATE TABLE country (
  idcountry   INTEGER NOT NULL,
  country     VARCHAR(50),
  CONSTRAINT pk_country PRIMARY KEY (idcountry)
);

CREATE TABLE region (
  idregion    INTEGER NOT NULL,
  idcountry   INTEGER,
  region      VARCHAR(50),
  CONSTRAINT pk_region PRIMARY KEY (idregion)
);
CREATE INDEX region_idcountry ON region (idcountry);

CREATE TABLE persp (
  idpersp     INTEGER NOT NULL,
  persp       VARCHAR(50),
  CONSTRAINT pk_persp PRIMARY KEY (idpersp)
);

/* ---------- companies, contacts, events ---------- */

CREATE GENERATOR idcustomer;
CREATE GENERATOR idcontacts;
CREATE GENERATOR idhist;
CREATE GENERATOR idhitype;

CREATE TABLE customer (
  idcust      INTEGER NOT NULL,
  iduser      INTEGER,
  datecr      DATE,
  company     VARCHAR(100),
  phone       VARCHAR(40),
  fax         VARCHAR(40),
  email       VARCHAR(80),
  www         VARCHAR(80),
  address     VARCHAR(200),
  city        VARCHAR(50),
  idreklama   INTEGER,
  idreklama2  INTEGER,
  idsegment   INTEGER,
  idsegment2  INTEGER,
  idcountry   INTEGER,
  idregion    INTEGER,
  idpersp     INTEGER,
  other       BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT pk_customer PRIMARY KEY (idcust)
);
CREATE INDEX customer_iduser ON customer (iduser);

/* user-defined company fields: each one is a column of customer named FIELDNAME */
CREATE TABLE customfields (
  fieldname   VARCHAR(31) NOT NULL,
  caption     VARCHAR(50),
  fieldsize   INTEGER,
  CONSTRAINT pk_customfields PRIMARY KEY (fieldname)
);

CREATE TABLE contacts (
  idcontacts    INTEGER NOT NULL,
  idcust        INTEGER,
  iduser        INTEGER,
  contact_name  VARCHAR(80),
  contact_title VARCHAR(60),
  contact_dep   VARCHAR(60),
  contact_phone VARCHAR(40),
  contact_email VARCHAR(80),
  contact_note  VARCHAR(250),
  datecr        DATE,
  CONSTRAINT pk_contacts PRIMARY KEY (idcontacts)
);
CREATE INDEX contacts_idcust ON contacts (idcust);

CREATE TABLE histtype (
  idhisttype  INTEGER NOT NULL,
  histtype    VARCHAR(40),
  CONSTRAINT pk_histtype PRIMARY KEY (idhisttype)
);

/* history: "+" flags; HISTORY set = done, PRIOR set = high priority, BUDIL set = alarm */
CREATE TABLE history (
  idhist      INTEGER NOT NULL,
  idcust      INTEGER,
  iduser      INTEGER,
  idcontacts  INTEGER,
  idhisttype  INTEGER,
  datecr      DATE,
  history     CHAR(1),
  prior       CHAR(1),
  budil       CHAR(1),
  note        BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  filepath    VARCHAR(250),
  CONSTRAINT pk_history PRIMARY KEY (idhist)
);
CREATE INDEX history_idcust ON history (idcust);
CREATE INDEX history_iduser ON history (iduser);

/* ---------- deals and their references ---------- */

CREATE GENERATOR idprichina;
CREATE GENERATOR idprichina2;
CREATE GENERATOR idotkaz;
CREATE GENERATOR idsdelkatype;
CREATE GENERATOR iddog;
CREATE GENERATOR idsdelka;
CREATE GENERATOR idetap;
CREATE GENERATOR idetaps;

CREATE TABLE prichina (
  idprichina  INTEGER NOT NULL,
  prichina    VARCHAR(50),
  CONSTRAINT pk_prichina PRIMARY KEY (idprichina)
);

CREATE TABLE prichina2 (
  idprichina2 INTEGER NOT NULL,
  idprichina  INTEGER,
  prichina2   VARCHAR(50),
  CONSTRAINT pk_prichina2 PRIMARY KEY (idprichina2)
);
CREATE INDEX prichina2_idprichina ON prichina2 (idprichina);

CREATE TABLE otkaz (
  idotkaz     INTEGER NOT NULL,
  otkaz       VARCHAR(50),
  CONSTRAINT pk_otkaz PRIMARY KEY (idotkaz)
);

CREATE TABLE sdelkatype (
  idsdelkatype INTEGER NOT NULL,
  sdelkatype   VARCHAR(50),
  CONSTRAINT pk_sdelkatype PRIMARY KEY (idsdelkatype)
);

CREATE TABLE dog (
  iddog       INTEGER NOT NULL,
  idcust      INTEGER,
  iduser      INTEGER,
  dognumber   VARCHAR(20),
  datezakl    DATE,
  datebegin   DATE,
  dateend     DATE,
  note        VARCHAR(100),
  skidka      NUMERIC(15,2),
  filepath    VARCHAR(250),
  CONSTRAINT pk_dog PRIMARY KEY (iddog)
);

CREATE TABLE etap (
  idetap      INTEGER NOT NULL,
  etap        VARCHAR(50),
  CONSTRAINT pk_etap PRIMARY KEY (idetap)
);

CREATE TABLE sdelka (
  idsdelka     INTEGER NOT NULL,
  idcust       INTEGER,
  iduser       INTEGER,
  name         VARCHAR(100),
  date_begin   DATE,
  date_end     DATE,
  idsdelka_st  INTEGER,
  idsdelkatype INTEGER,
  iddog        INTEGER,
  idprichina   INTEGER,
  idprichina2  INTEGER,
  idotkaz      INTEGER,
  idetap       INTEGER,
  noschet      VARCHAR(20),
  dateschet    DATE,
  noschetf     VARCHAR(20),
  dateschetf   DATE,
  nodoc        VARCHAR(20),
  datedoc      DATE,
  nonakl       VARCHAR(20),
  datenakl     DATE,
  note         BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  CONSTRAINT pk_sdelka PRIMARY KEY (idsdelka)
);
CREATE INDEX sdelka_idcust ON sdelka (idcust);

/* the stages a deal went through */
CREATE TABLE etaps (
  idetaps     INTEGER NOT NULL,
  idsdelka    INTEGER,
  idetap      INTEGER,
  iduser      INTEGER,
  datebegin   DATE,
  dateplan    DATE,
  datefact    DATE,
  note        VARCHAR(250),
  CONSTRAINT pk_etaps PRIMARY KEY (idetaps)
);
CREATE INDEX etaps_idsdelka ON etaps (idsdelka);

/* ---------- products, sales, payments ---------- */

CREATE GENERATOR idgrtovar;
CREATE GENERATOR idtovar;
CREATE GENERATOR idsale;
CREATE GENERATOR idoplata;

CREATE TABLE grtovar (
  idgrtovar   INTEGER NOT NULL,
  grtovar     VARCHAR(50),
  CONSTRAINT pk_grtovar PRIMARY KEY (idgrtovar)
);

CREATE TABLE tovar (
  idtovar     INTEGER NOT NULL,
  idgrtovar   INTEGER,
  tovar       VARCHAR(100),
  price       NUMERIC(15,2),
  CONSTRAINT pk_tovar PRIMARY KEY (idtovar)
);
CREATE INDEX tovar_idgrtovar ON tovar (idgrtovar);

/* UPGRADE, UCHEB, BACK: "+" flags */
CREATE TABLE sales (
  idsale       INTEGER NOT NULL,
  idcust       INTEGER,
  idtovar      INTEGER,
  idsdelka     INTEGER,
  salescompany VARCHAR(100),
  datereg      DATE,
  kolvo        DOUBLE PRECISION,
  summadp      NUMERIC(15,2),
  kurs         DOUBLE PRECISION,
  sernum       VARCHAR(40),
  sernumint    VARCHAR(40),
  upgrade      CHAR(1),
  ucheb        CHAR(1),
  back         CHAR(1),
  note         VARCHAR(250),
  CONSTRAINT pk_sales PRIMARY KEY (idsale)
);
CREATE INDEX sales_idsdelka ON sales (idsdelka);

/* one row per payment on a sale; SUMMAR in roubles, SUMMAD in the second currency */
CREATE TABLE oplata (
  idoplata    INTEGER NOT NULL,
  idsale      INTEGER,
  iduser      INTEGER,
  dateopl     DATE,
  summar      NUMERIC(15,2),
  summad      NUMERIC(15,2),
  kurs        DOUBLE PRECISION,
  note        VARCHAR(250),
  CONSTRAINT pk_oplata PRIMARY KEY (idoplata)
);
CREATE INDEX oplata_idsale ON oplata (idsale);

/* ---------- materials and mailings ---------- */

CREATE GENERATOR idgritem;
CREATE GENERATOR iditem;
CREATE GENERATOR idpath;
CREATE GENERATOR idorder;

CREATE TABLE gritem (
  idgritem    INTEGER NOT NULL,
  gritem      VARCHAR(50),
  CONSTRAINT pk_gritem PRIMARY KEY (idgritem)
);

CREATE TABLE item (
  iditem      INTEGER NOT NULL,
  idgritem    INTEGER,
  item        VARCHAR(100),
  CONSTRAINT pk_item PRIMARY KEY (iditem)
);
CREATE INDEX item_idgritem ON item (idgritem);

CREATE TABLE itempath (
  idpath      INTEGER NOT NULL,
  iditem      INTEGER,
  path        VARCHAR(250),
  CONSTRAINT pk_itempath PRIMARY KEY (idpath)
);

CREATE TABLE orders (
  idorder       INTEGER NOT NULL,
  iduser        INTEGER,
  idcust        INTEGER,
  email         VARCHAR(120),
  subject       VARCHAR(120),
  datecr        DATE,
  idorderstatus INTEGER,
  CONSTRAINT pk_orders PRIMARY KEY (idorder)
);

/* materials of a mailing; a pair may occur twice */
CREATE TABLE items (
  idorder     INTEGER,
  iditem      INTEGER
);
CREATE INDEX items_idorder ON items (idorder);

/* ---------- client lists ---------- */

CREATE GENERATOR IDGLGRKL;
CREATE GENERATOR IDLOCGRKL;

CREATE TABLE grklient (
  idgrklient  INTEGER NOT NULL,
  grklient    VARCHAR(50),
  CONSTRAINT pk_grklient PRIMARY KEY (idgrklient)
);

CREATE TABLE gr_kl (
  idgrklient  INTEGER,
  idcust      INTEGER
);
CREATE INDEX gr_kl_idgrklient ON gr_kl (idgrklient);

/* personal lists of one user */
CREATE TABLE locgrkl (
  idlocgrkl   INTEGER NOT NULL,
  iduser      INTEGER,
  locgrkl     VARCHAR(50),
  CONSTRAINT pk_locgrkl PRIMARY KEY (idlocgrkl)
);
CREATE INDEX locgrkl_iduser ON locgrkl (iduser);

CREATE TABLE loc_kl (
  idlocgrkl   INTEGER,
  idcust      INTEGER
);
CREATE INDEX loc_kl_idlocgrkl ON loc_kl (idlocgrkl);

/* ---------- settings and edition mark ---------- */

CREATE TABLE ver (
  ver         INTEGER,
  bodytest    VARCHAR(250),
  hostinfo    VARCHAR(80),
  hosttest    VARCHAR(80),
  portinfo    INTEGER,
  porttest    INTEGER,
  subjtest    VARCHAR(120),
  valuta1     VARCHAR(20),
  valuta2     VARCHAR(20),
  priznak1    VARCHAR(50),
  priznak2    VARCHAR(50)
);
