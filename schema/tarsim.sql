-- Shared tables of the Tarsim database, as used by Qovrel.
--
-- The database belongs to the whole family of terminal programs; Qovrel never migrates it.
-- This file creates what is missing and drops nothing, so loading it again is harmless
-- (scripts/db-start does that on every start).
--
-- Conventions:
--   * amounts are whole rupiah in signed 32-bit columns (INT, default 0);
--   * date-times are DATETIME in local time ("yyyy-mm-dd hh:mm:ss"); the time of a row
--     defaults to the moment it was written;
--   * every column has a default, so an INSERT naming only some columns works;
--   * free texts (messages, replies, templates) are TEXT, codes are short VARCHARs;
--   * "id" is the auto-increment key; the latest row is found with ORDER BY id DESC.

-- Every table names its character set (utf8mb4); the connection's own is the client's business
-- (the ODBC driver refuses SET NAMES).

-- Named settings, reply templates and command formats ("keyword.field.field...").
-- level 0, 1 and 10 mark the rows loaded as command keywords; `biaya` is the fee for a kode.
CREATE TABLE IF NOT EXISTS configuration (
    id          INT NOT NULL AUTO_INCREMENT,
    kode        VARCHAR(100) NOT NULL DEFAULT '',
    parsing     TEXT NOT NULL DEFAULT '',
    level       INT NOT NULL DEFAULT 0,
    katakunci   VARCHAR(100) NOT NULL DEFAULT '',
    biaya       INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id),
    KEY ix_configuration_kode (kode),
    KEY ix_configuration_level (level)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- One row per reseller. status 1 active, 0 inactive; level 1 master, 2 dealer, other agent.
CREATE TABLE IF NOT EXISTS reseller (
    id              INT NOT NULL AUTO_INCREMENT,
    kode_reseller   VARCHAR(50) NOT NULL,
    nama_reseller   VARCHAR(100) NOT NULL DEFAULT '',
    deposit         INT NOT NULL DEFAULT 0,
    alamat          VARCHAR(255) NOT NULL DEFAULT '',
    pin             VARCHAR(20) NOT NULL DEFAULT '',
    status          INT NOT NULL DEFAULT 1,
    manual          INT NOT NULL DEFAULT 0,
    terminal        INT NOT NULL DEFAULT 0,
    kode_upline     VARCHAR(50) NOT NULL DEFAULT '',
    level           INT NOT NULL DEFAULT 3,
    kode_kelompok   VARCHAR(50) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    UNIQUE KEY ux_reseller_kode (kode_reseller),
    KEY ix_reseller_upline (kode_upline),
    KEY ix_reseller_kelompok (kode_kelompok)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Sender identities of a reseller: a phone number in the "0" form or a link identity
-- "<peer name>@p2p". An identity belongs to one reseller only.
CREATE TABLE IF NOT EXISTS hp_reseller (
    id              INT NOT NULL AUTO_INCREMENT,
    kode_reseller   VARCHAR(50) NOT NULL DEFAULT '',
    hp              VARCHAR(150) NOT NULL,
    challenge       VARCHAR(128) NOT NULL DEFAULT '',
    opr             VARCHAR(100) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    UNIQUE KEY ux_hp_reseller_hp (hp),
    KEY ix_hp_reseller_kode (kode_reseller)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Price of each product for a price group, per level, with the rebates between the levels.
CREATE TABLE IF NOT EXISTS kelompok (
    id              INT NOT NULL AUTO_INCREMENT,
    kode_kelompok   VARCHAR(50) NOT NULL DEFAULT '',
    kode_produk     VARCHAR(30) NOT NULL DEFAULT '',
    status          INT NOT NULL DEFAULT 1,
    harga           INT NOT NULL DEFAULT 0,
    harga_master    INT NOT NULL DEFAULT 0,
    harga_dealer    INT NOT NULL DEFAULT 0,
    rebat           INT NOT NULL DEFAULT 0,
    rebat_master    INT NOT NULL DEFAULT 0,
    rebat_dealer    INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id),
    KEY ix_kelompok_kelompok_produk (kode_kelompok, kode_produk),
    KEY ix_kelompok_produk (kode_produk)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Rebate that an upline grants a downline in a group; kode_produk holds the upline's code.
CREATE TABLE IF NOT EXISTS harga_agen (
    id              INT NOT NULL AUTO_INCREMENT,
    kode_kelompok   VARCHAR(50) NOT NULL DEFAULT '',
    kode_reseller   VARCHAR(50) NOT NULL DEFAULT '',
    kode_produk     VARCHAR(50) NOT NULL DEFAULT '',
    harga           INT NOT NULL DEFAULT 0,
    harga_agen      INT NOT NULL DEFAULT 0,
    rebat           INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id),
    KEY ix_harga_agen_lookup (kode_kelompok, kode_reseller, kode_produk),
    KEY ix_harga_agen_reseller (kode_reseller)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Product catalogue. stok 1: sold from stock; kode_opr: the operator.
CREATE TABLE IF NOT EXISTS produk (
    kode_produk     VARCHAR(30) NOT NULL,
    nama_produk     VARCHAR(100) NOT NULL DEFAULT '',
    harga_jual      INT NOT NULL DEFAULT 0,
    status          INT NOT NULL DEFAULT 1,
    stok            INT NOT NULL DEFAULT 1,
    tipe            INT NOT NULL DEFAULT 0,
    kode_opr        VARCHAR(30) NOT NULL DEFAULT '',
    PRIMARY KEY (kode_produk),
    KEY ix_produk_opr (kode_opr, harga_jual)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Which terminal executes which product: command template, target suffix, buy price,
-- priority for routing and the stock counter.
CREATE TABLE IF NOT EXISTS parsing (
    id              INT NOT NULL AUTO_INCREMENT,
    kode_produk     VARCHAR(30) NOT NULL DEFAULT '',
    terminal        INT NOT NULL DEFAULT 0,
    active          INT NOT NULL DEFAULT 1,
    prioritas       INT NOT NULL DEFAULT 1,
    harga_beli      INT NOT NULL DEFAULT 0,
    harga_jual      INT NOT NULL DEFAULT 0,
    cmd             VARCHAR(500) NOT NULL DEFAULT '',
    target          VARCHAR(100) NOT NULL DEFAULT '',
    dec_stok        INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id),
    KEY ix_parsing_produk_terminal (kode_produk, terminal),
    KEY ix_parsing_terminal (terminal)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The terminals of the family. status 1 on; modul names the kind of terminal program.
CREATE TABLE IF NOT EXISTS terminal (
    terminal        INT NOT NULL,
    modul           VARCHAR(50) NOT NULL DEFAULT '',
    status          INT NOT NULL DEFAULT 0,
    kode_kelompok   VARCHAR(50) NOT NULL DEFAULT '',
    hide            INT NOT NULL DEFAULT 0,
    PRIMARY KEY (terminal),
    KEY ix_terminal_modul (modul)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Which running process holds a terminal number: one copy per terminal. A holder renews
-- `expires` (server time) while it runs and deletes its row when it closes.
CREATE TABLE IF NOT EXISTS terminal_lease (
    terminal        INT NOT NULL,
    host            VARCHAR(255) NOT NULL DEFAULT '',
    pid             BIGINT NOT NULL DEFAULT 0,
    token           VARCHAR(64) NOT NULL DEFAULT '',
    since           DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    expires         DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (terminal)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Ledger of transactions and deposit movements.
-- status 1 SUKSES, 2 MENUNGGU, other GAGAL. kode_produk '-' marks a pure deposit movement.
CREATE TABLE IF NOT EXISTS transaksi (
    id                  INT NOT NULL AUTO_INCREMENT,
    kode_transaksi      VARCHAR(100) NOT NULL DEFAULT '',
    datetime_sms        DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    datetime_transaksi  DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    kode_produk         VARCHAR(30) NOT NULL DEFAULT '',
    tujuan              VARCHAR(255) NOT NULL DEFAULT '',
    kode_reseller       VARCHAR(50) NOT NULL DEFAULT '',
    hp_reseller         VARCHAR(150) NOT NULL DEFAULT '',
    deposit_awal        INT NOT NULL DEFAULT 0,
    deposit_akhir       INT NOT NULL DEFAULT 0,
    harga_beli          INT NOT NULL DEFAULT 0,
    harga_dasar         INT NOT NULL DEFAULT 0,
    terminal            INT NOT NULL DEFAULT 0,
    status              INT NOT NULL DEFAULT 0,
    keterangan          TEXT NOT NULL DEFAULT '',
    sn                  VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_transaksi_reseller_waktu (kode_reseller, datetime_transaksi),
    KEY ix_transaksi_tujuan_produk (tujuan, kode_produk),
    KEY ix_transaksi_waktu_produk (datetime_transaksi, kode_produk),
    KEY ix_transaksi_status_reseller (status, kode_reseller)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Companion of transaksi with the same columns, read by reports and sums.
CREATE TABLE IF NOT EXISTS transaksi_ LIKE transaksi;

-- Jobs waiting for a terminal. Replies to people have kode_produk '-'.
-- trx_id: "<running number>#<receiving terminal>#<open denomination>".
CREATE TABLE IF NOT EXISTS job_quenue (
    id              INT NOT NULL AUTO_INCREMENT,
    datetime        DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    kode_produk     VARCHAR(30) NOT NULL DEFAULT '',
    tujuan          VARCHAR(255) NOT NULL DEFAULT '',
    pesan           TEXT NOT NULL DEFAULT '',
    kode_reseller   VARCHAR(50) NOT NULL DEFAULT '',
    hp_reseller     VARCHAR(150) NOT NULL DEFAULT '',
    line_gate       INT NOT NULL DEFAULT 0,
    terminal        INT NOT NULL DEFAULT 0,
    trx_id          VARCHAR(60) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_job_quenue_terminal (terminal, id),
    KEY ix_job_quenue_produk_tujuan (kode_produk, tujuan),
    KEY ix_job_quenue_reseller (kode_reseller)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Companion queue consulted by the duplicate guard.
CREATE TABLE IF NOT EXISTS job_quenue_ (
    id              INT NOT NULL AUTO_INCREMENT,
    kode_produk     VARCHAR(30) NOT NULL DEFAULT '',
    tujuan          VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_job_quenue__produk_tujuan (kode_produk, tujuan)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Incoming requests. pengirim: the sender, for account commands "<reseller code>@<number>".
CREATE TABLE IF NOT EXISTS inbox (
    id              INT NOT NULL AUTO_INCREMENT,
    datetime        DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    pengirim        VARCHAR(200) NOT NULL DEFAULT '',
    pesan           TEXT NOT NULL DEFAULT '',
    status          INT NOT NULL DEFAULT 0,
    terminal        INT NOT NULL DEFAULT 0,
    kdrs            VARCHAR(50) NOT NULL DEFAULT '',
    trxid           VARCHAR(255) NOT NULL DEFAULT '',
    line_out        INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id),
    KEY ix_inbox_datetime (datetime),
    KEY ix_inbox_pengirim (pengirim, datetime),
    KEY ix_inbox_kdrs (kdrs, datetime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Replies already sent.
CREATE TABLE IF NOT EXISTS outbox (
    id              INT NOT NULL AUTO_INCREMENT,
    datetime        DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    tujuan          VARCHAR(255) NOT NULL DEFAULT '',
    pesan           TEXT NOT NULL DEFAULT '',
    status          INT NOT NULL DEFAULT 0,
    terminal        INT NOT NULL DEFAULT 0,
    kode_produk     VARCHAR(30) NOT NULL DEFAULT '',
    kode_reseller   VARCHAR(50) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_outbox_datetime (datetime),
    KEY ix_outbox_tujuan_produk (tujuan, kode_produk, kode_reseller)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Message queues of the chat and end-to-end channels.
CREATE TABLE IF NOT EXISTS ym_queue (
    id              INT NOT NULL AUTO_INCREMENT,
    tanggal         DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    msisdn          VARCHAR(150) NOT NULL DEFAULT '',
    pesan           TEXT NOT NULL DEFAULT '',
    terminal        INT NOT NULL DEFAULT 0,
    trx_id          VARCHAR(100) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_ym_queue_terminal (terminal, trx_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS e2e_queue (
    id              INT NOT NULL AUTO_INCREMENT,
    tanggal         DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    msisdn          VARCHAR(150) NOT NULL DEFAULT '',
    pesan           TEXT NOT NULL DEFAULT '',
    terminal        INT NOT NULL DEFAULT 0,
    trx_id          VARCHAR(100) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_e2e_queue_msisdn (msisdn),
    KEY ix_e2e_queue_trx_id (trx_id),
    KEY ix_e2e_queue_terminal (terminal)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Journal of deposits given on credit; saldo is the debt after the row.
CREATE TABLE IF NOT EXISTS jurnal_piutang (
    id              INT NOT NULL AUTO_INCREMENT,
    tanggal         DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    keterangan      VARCHAR(255) NOT NULL DEFAULT '',
    reff            VARCHAR(50) NOT NULL DEFAULT '',
    debet           INT NOT NULL DEFAULT 0,
    kredit          INT NOT NULL DEFAULT 0,
    saldo           INT NOT NULL DEFAULT 0,
    kode_reseller   VARCHAR(50) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_jurnal_piutang_reseller (kode_reseller, tanggal)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Account journal; kode_rekening '10000001' is the rebate account.
CREATE TABLE IF NOT EXISTS rekening (
    id              INT NOT NULL AUTO_INCREMENT,
    tanggal         DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    kode_rekening   VARCHAR(20) NOT NULL DEFAULT '',
    debet           INT NOT NULL DEFAULT 0,
    kredit          INT NOT NULL DEFAULT 0,
    saldo           INT NOT NULL DEFAULT 0,
    kode_reseller   VARCHAR(50) NOT NULL DEFAULT '',
    uraian          VARCHAR(255) NOT NULL DEFAULT '',
    opr             VARCHAR(100) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_rekening_reseller (kode_reseller, kode_rekening)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Per-reseller counters: credit allowance, points (hit), fee, promotion and last message.
CREATE TABLE IF NOT EXISTS reseller_log (
    kode_reseller   VARCHAR(50) NOT NULL,
    deposit_kredit  INT NOT NULL DEFAULT 0,
    hit             INT NOT NULL DEFAULT 0,
    biaya           INT NOT NULL DEFAULT 0,
    pesan_promo     TEXT NOT NULL DEFAULT '',
    pesan_terakhir  TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (kode_reseller)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Deposit top-up tickets; status 0 waits for confirmation. tiket is the amount to transfer.
CREATE TABLE IF NOT EXISTS tiket_deposit (
    id                  INT NOT NULL AUTO_INCREMENT,
    tanggal_pesan       DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    tanggal_konfirmasi  DATETIME NULL DEFAULT NULL,
    msisdn              VARCHAR(150) NOT NULL DEFAULT '',
    kode_reseller       VARCHAR(50) NOT NULL DEFAULT '',
    tiket               INT NOT NULL DEFAULT 0,
    kode_bank           VARCHAR(30) NOT NULL DEFAULT '',
    catatan             VARCHAR(255) NOT NULL DEFAULT '',
    status              INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id),
    KEY ix_tiket_deposit_reseller (kode_reseller, status)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Customer-service complaints.
CREATE TABLE IF NOT EXISTS custserv (
    id              INT NOT NULL AUTO_INCREMENT,
    kode_reseller   VARCHAR(50) NOT NULL DEFAULT '',
    hp_reseller     VARCHAR(150) NOT NULL DEFAULT '',
    keterangan      TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_custserv_hp (hp_reseller)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Canned answers; jenis 'CS' marks customer-service answers found by katakunci.
CREATE TABLE IF NOT EXISTS balasan (
    id              INT NOT NULL AUTO_INCREMENT,
    jenis           VARCHAR(20) NOT NULL DEFAULT '',
    katakunci       VARCHAR(100) NOT NULL DEFAULT '',
    balasan         TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_balasan_jenis (jenis, katakunci)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Distribution of requests to terminal lists. nomor_prefik holds ";"-separated keys
-- (";key;key;"), tujuan a ";"-separated terminal list; status 1 active.
CREATE TABLE IF NOT EXISTS hlr_distribution (
    id              INT NOT NULL AUTO_INCREMENT,
    nomor_prefik    VARCHAR(1000) NOT NULL DEFAULT '',
    tujuan          VARCHAR(500) NOT NULL DEFAULT '',
    status          INT NOT NULL DEFAULT 1,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Product code stem for an operator prefix (e.g. 0812 -> S).
CREATE TABLE IF NOT EXISTS tarsim_kode (
    id              INT NOT NULL AUTO_INCREMENT,
    hlr             VARCHAR(30) NOT NULL,
    kode            VARCHAR(30) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    UNIQUE KEY ux_tarsim_kode_hlr (hlr)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Physical vouchers already given out for a destination.
CREATE TABLE IF NOT EXISTS fisik (
    id              INT NOT NULL AUTO_INCREMENT,
    kode_produk     VARCHAR(30) NOT NULL DEFAULT '',
    tujuan          VARCHAR(150) NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_fisik_produk_tujuan (kode_produk, tujuan)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Notes put in front of delivered messages, keyed by sender key ("@#@001" + price group).
CREATE TABLE IF NOT EXISTS discharge (
    id              INT NOT NULL AUTO_INCREMENT,
    pengirim        VARCHAR(150) NOT NULL DEFAULT '',
    pesan           TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    KEY ix_discharge_pengirim (pengirim)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
