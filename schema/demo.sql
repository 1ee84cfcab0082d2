-- A small demo installation of the Tarsim database for running and trying Qovrel.
-- Load it once into a database created from tarsim.sql (scripts/db-start DIR --demo does that
-- only when the master reseller DM0001 is not there yet).
--
-- Price group UMUM, upline chain:
--   DM0001  Master Demo  level 1  PIN 1111  081100000001                        (status 2: master)
--   DD0001  Dealer Demo  level 2  PIN 2222  081200000002, demodealer@p2p        upline DM0001
--   DA0001  Agen Demo    level 3  PIN 3333  demoagen@p2p, tarsim@p2p, 085600000003  upline DD0001
--   DA0002  Agen Dua     level 3  PIN 4444  agendua@p2p                         upline DD0001
--   DA0003  Agen Nonaktif level 3 PIN 5555  agenoff@p2p                         status 0 (inactive)
-- "tarsim@p2p" is the identity of the default link peer name, so a terminal started with
-- default settings serves Agen Demo. Each identity's challenge is the lower-case hex
-- HMAC-SHA256 of the lower-cased identity with the default challenge key.
--
-- Operators: S (prefixes 0811.., products S5..S100 and the open denomination S? "Pulsa 5rb-1jt")
-- and N (prefixes 0814.., products N5..N100); electricity tokens PLN20/50/100 and the fee
-- products ADM-PLN and BKPN-ADMIN.
--
-- Terminals: 1 and 2 "Qovrel" (link terminals; their media type, 5 = P2P, is a per-user setting:
-- application "ar_sql", section "Tarsim Media", key "ValueTerminal #<n>"), 3 "Qovrel Bridge",
-- 11 "SMS Sender", 12 "SMS Center" (off), 16 and 17 "GSM SMS Module" (modems),
-- 20 "Voucher Fisik".

START TRANSACTION;

-- ---------------------------------------------------------------------------------------------
-- Command formats: the first "."-separated word is the keyword a reseller types.
-- level 0 and 1: loaded as keywords at start; 10: point commands and point settings.
INSERT INTO configuration (kode, parsing, level, katakunci, biaya) VALUES
('RegistrasiReseller',      'DAFTAR.<namareseller>.<alamat>.<pin>', 0, '', 0),
('CekDeposit',              'SALDO.<kodereseller>.<pin>', 1, '', 0),
('TambahDeposit',           'TRANSFER.<kodereseller>.k<jumlah>.<pin>', 1, '', 0),
('GantiPin',                'GANTIPIN.<pinbaru>.<pin>', 1, '', 0),
('CekStok',                 'STK.<terminal>.<kodeproduk>.<jumlah>', 1, '', 0),
('UpdateHargaKelompok',     'UP.<kodereseller>.<harga>.<pin>', 1, '', 0),
('CekHarga',                'CEKHARGA.<kodeproduk>.<pin>', 1, '', 0),
('SetStatusReseller',       'STATUS.<kodereseller>.<status>.<pin>', 1, '', 0),
('RegistrasiResellerAdmin', 'REG.<koderesellerbaru>.<namaresellerbaru>.<alamat>.<hpresellerbaru>.<pinbaru>.<pin>', 1, '', 0),
('TambahHPReseller',        'TAMBAHHP.<hpresellerbaru>.<pin>', 1, '', 0),
('GantiHPReseller',         'GANTIHP.<hp>.<hpresellerbaru>.<pin>', 1, '', 0),
('PemesananTiketDeposit',   'TIKET.<jumlah>.<pin>', 1, '', 0),
('KonfirmasiTiketDeposit',  'KONFIRMASI.<jumlah>.<kode>.<pin>', 1, '', 0),
('CekDetailTransaksi',      'DETAIL.<kodereseller>.<interval>.<kode>.<pin>', 1, '', 0),
('BayarTagihanPln',         'BAYAR.<produk>.<tujuan>.<bayar>.<pin>', 1, '', 0),
('CekTransaksi',            'CEKTRX.<tujuan>.<pin>', 1, '', 0),
('PostRebatPaketHarga',     'CAIRREBAT.<pin>', 1, '', 0),
('FiturPromoPribadi',       'PROMO.<pesan>.<pin>', 1, '', 0),
('SmsBukopinOK',            'BKPNOK.<kode>', 1, '', 0),
('SmsBukopinBATAL',         'BKPNBATAL.<kode>', 1, '', 0),
('InfoReseller',            'INFO.<kodereseller>.<pin>', 1, '', 0),
('SistemPoin',              'POIN.<jumlah>.<pin>', 10, '', 0),
('JualPoin',                'JUALPOIN.<jumlah>.<tujuan>.<pin>', 10, '', 0);

-- Numeric settings. The ones at level 0 and 10 are kept out of the keyword table by name.
INSERT INTO configuration (kode, parsing, level, katakunci, biaya) VALUES
('NilaiPerPoin',            '10', 10, '', 0),
('LevelPoinYangBisaCair',   '100', 10, '', 0),
('LimitTransaksiStok',      '50', 0, '', 0),
('isDataOptimizer',         '0', 0, '', 0),
('TimingJawabanMenunggu',   '5', 0, '', 0),
('LimitDepositDealer',      '100000', 0, '', 0),
('PeringatanLimitDeposit',  '50000', 0, '', 0),
('MinimalJumlahTrasferDeposit', '10000', 2, '', 0),
('LastTRXID',               '1000', 2, '', 0);

-- Flags (1 = on).
INSERT INTO configuration (kode, parsing, level, katakunci, biaya) VALUES
('Terminal Center sebagai Sender', '0', 2, '', 0),
('Selalu mencari antrian terkecil untuk tiap terminal', '0', 2, '', 0),
('Potong deposit reseller di awal transaksi', '1', 2, '', 0),
('ByPass HP Verification - On Your Own Risk', '0', 2, '', 0),
('Matikan transaksi multi combo', '0', 2, '', 0),
('Aktifkan model transaksi berdasarkan kelompok anggota', '1', 2, '', 0),
('Transfer deposit hanya untuk anggota kelompok', '0', 2, '', 0);

-- General information text added to delivered messages.
INSERT INTO configuration (kode, parsing, level, katakunci, biaya) VALUES
('InformasiUmum', ' -Info: CS Qovrel Demo siaga 24 jam-', 2, 'Normal', 0);

-- Reply templates (level 2: never keywords). biaya is the fee charged with the reply.
INSERT INTO configuration (kode, parsing, level, katakunci, biaya) VALUES
('ResellerInaktif', 'Maaf, akun Anda sedang tidak aktif. Hubungi upline atau CS kami. <datetime>', 2, '', 0),
('ResellerAktif', 'Selamat, akun Anda sudah aktif kembali dan bisa bertransaksi. <datetime>', 2, '', 0),
('UserTidakDikenal', 'Maaf, PIN yang Anda kirim salah. Periksa kembali PIN Anda. <datetime>', 2, '', 0),
('DepositTidakCukup', 'Saldo tidak cukup untuk <produk> ke <tujuan> seharga Rp.<harga>. Saldo Rp.<deposit>, batas Rp.<limitdeposit> <menunggu> <datetime>', 2, '', 0),
('PembatalanTransaksi', 'GAGAL: produk <produk> (<namaproduk>) ke <tujuan> sedang ditutup. Harga Rp.<harga>, SN:<sn>, Trx:<trxid><trx>. Saldo Rp.<deposit> (T<terminal>) <datetime>', 2, '', 0),
('BatasanTransaksiInProgress', 'Transaksi <produk> ke <tujuan> masih dalam antrian, tunggu hingga selesai sebelum mengulang.', 2, '', 0),
('BalasanCekStok', 'Daftar harga dikirim.', 2, '', 50),
('BalasanTambahDeposit', 'Deposit Rp.<jumlah> berhasil ditambahkan ke <tujuan> (<namareseller>). Saldo Anda Rp.<depositawal> menjadi Rp.<deposit>. <datetime>', 2, '', 0),
('BalasanDepositDitambahkan', 'Saldo Anda ditambahkan Rp.<jumlah> oleh <reseller> (<namareseller>, <nohpupline>). Saldo Rp.<depositawal> menjadi Rp.<deposit>. <hutang> <datetime>', 2, '', 0),
('BalasanBayarTagihanPLN', 'Pembayaran tagihan <tujuan> sebesar Rp.<jumlah> oleh <reseller> (<namareseller>) sedang diproses. Sisa saldo Rp.<deposit>. <datetime>', 2, '', 0),
('BalasanDaftar', 'Selamat datang <reseller>! Kode: <kodereseller>, nama: <namareseller>, alamat: <alamat>, PIN: <pin>. Segera ganti PIN Anda. <datetime>', 2, '', 0),
('BalasanTambahHP', 'Nomor/ID <hpresellerbaru> berhasil ditambahkan <kodereseller><namareseller>. <datetime>', 2, '', 0),
('JawabanGantiHP', 'Nomor/ID berhasil diganti menjadi <hpresellerbaru> <kodereseller><namareseller>. <datetime>', 2, '', 0),
('BalasanGantiHP', 'Biaya ganti nomor/ID.', 2, '', 0),
('JawabanDaftarMLM', 'Pendaftaran downline <kodereseller> (<namaresellerbaru>) dengan nomor <hpresellerbaru> berhasil. <datetime>', 2, '', 0),
('JawabanYangDiDaftarMLM', 'Selamat bergabung <reseller>! Kode Anda <kodereseller>, PIN <pin>, didaftarkan oleh <hpupline>. Segera ganti PIN Anda. <datetime>', 2, '', 0),
('BalasanDaftarMLMBerhasilPendaftar', 'Biaya pendaftaran downline.', 2, '', 0),
('BalasanDaftarMLMBerhasilTerdaftar', 'Biaya aktivasi reseller baru.', 2, '', 0),
('JawabanUpdateHargaKelompok', 'Biaya ubah harga kelompok.', 2, '', 0),
('BalasanCekDetailTransaksi', 'Biaya cek detail transaksi.', 2, '', 50),
('JawabanPemesananTiketDeposit', 'Tiket deposit Anda: transfer TEPAT Rp.<jumlah> ke rekening kami hari ini. Konfirmasi setelah transfer. <datetime>', 2, '', 0),
('JawabanTransaksiUlangTIKET', 'Kode <tujuan> masih punya tiket terbuka: <produk>. Tiket baru tetap dibuatkan. <datetime>', 2, '', 0),
('JawabanKonfirmasiTiketGagal', 'Transfer Rp.<jumlah> belum kami terima. Tiket tetap terbuka, coba konfirmasi lagi nanti. <datetime>', 2, '', 0),
('JawabanSmsBukopinOK', 'Pembayaran kode <kode> tidak ditemukan atau sudah diproses. <datetime>', 2, '', 0),
('JawabanSmsBukopinBATAL', 'Pembatalan kode <kode> tidak bisa diproses: pembayaran tidak ditemukan. <datetime>', 2, '', 0),
('JawabanFiturPromoPribadi', 'Iklan pribadi Anda sudah aktif, biaya Rp.<biaya> per transaksi. <datetime>', 2, '', 0),
('BalasanSistemPoin', 'Tukar <poin> poin berhasil, sisa <sisapoin> poin (<tujuan>). <rincian>. Saldo Rp.<depositawal> menjadi Rp.<deposit>. <datetime>', 2, '', 0),
('BalasanJualPoin', 'Transfer <poin> poin ke <tujuan> berhasil, sisa <sisapoin> poin. Saldo Rp.<deposit>. <datetime>', 2, '', 0);

-- ---------------------------------------------------------------------------------------------
-- Resellers: one price group UMUM as an upline chain.
INSERT INTO reseller (kode_reseller, nama_reseller, deposit, alamat, pin, status, manual, terminal, kode_upline, level, kode_kelompok) VALUES
('DM0001', 'Master Demo',   10000000, 'Jakarta Pusat',  '1111', 2, 1, 1, '',       1, 'UMUM'),
('DD0001', 'Dealer Demo',    2000000, 'Jakarta Barat',  '2222', 1, 1, 1, 'DM0001', 2, 'UMUM'),
('DA0001', 'Agen Demo',       500000, 'Jakarta Selatan','3333', 1, 1, 1, 'DD0001', 3, 'UMUM'),
('DA0002', 'Agen Dua',         75000, 'Bandung',        '4444', 1, 1, 1, 'DD0001', 3, 'UMUM'),
('DA0003', 'Agen Nonaktif',    20000, 'Bekasi',         '5555', 0, 1, 1, 'DD0001', 3, 'UMUM');

-- Sender identities; challenge = HMAC-SHA256(lower-cased identity, default challenge key), hex.
INSERT INTO hp_reseller (kode_reseller, hp, challenge, opr) VALUES
('DM0001', '081100000001',   'd7fd4626ea20dd44539b0d3521c95e7fe336610ea41718459ef811f7679cd730', '1, demo'),
('DD0001', '081200000002',   'e08eb63f0cc010e2bf314f9e8ca4c6fc8742af231a7d2ea777b9e889486f7726', '1, demo'),
('DD0001', 'demodealer@p2p', '9f01e8798f2c5dc069159a2e489a2ad7b97b72cd36d699881ffa7fd743504f8c', '1, demo'),
('DA0001', 'demoagen@p2p',   'd3ac1190e73ff17d5d2f6fc9e572ef99b3926b7ed104e0e1757717d654243caf', '1, demo'),
('DA0001', 'tarsim@p2p',     '790d817b7942bfde00c683d02b413baa626ad28f69ae6d62ee9d6b49f5329e95', '1, demo'),
('DA0001', '085600000003',   '4421fae83c1ea8fdefee8115ef3b66d03adc54e76cf55cfb9f64dc8ab731e10a', '1, demo'),
('DA0002', 'agendua@p2p',    '5be363da5005c28085fe0393d67f7051dfd6d986d587946151256b24becd908f', '1, demo'),
('DA0003', 'agenoff@p2p',    '6de027b7f7378ddf92c7df0bd6c25fd4b2ef6eed482d20e5e7af692530ccf80b', '1, demo');

-- Per-agent rebates along the chain (kode_produk holds the upline's code).
INSERT INTO harga_agen (kode_kelompok, kode_reseller, kode_produk, harga, harga_agen, rebat) VALUES
('UMUM', 'DA0001', 'DD0001', 0, 0, 25),
('UMUM', 'DD0001', 'DM0001', 0, 0, 25);

-- Points, credit allowance and promotion fee.
INSERT INTO reseller_log (kode_reseller, deposit_kredit, hit, biaya, pesan_promo, pesan_terakhir) VALUES
('DM0001', 0,      0,   0, '', ''),
('DD0001', 100000, 40,  0, '', ''),
('DA0001', 0,      250, 100, '', ''),
('DA0002', 0,      120, 100, '', '');

-- Rebate account of the dealer (the latest saldo is the balance).
INSERT INTO rekening (tanggal, kode_rekening, debet, kredit, saldo, kode_reseller, uraian, opr) VALUES
(DATE_SUB(NOW(), INTERVAL 3 DAY), '10000001', 0, 15000, 15000, 'DD0001', 'Rebat kelompok harga bulan lalu', 'demo');

-- ---------------------------------------------------------------------------------------------
-- Products. harga_jual is the base price; stok 1: sold through the product form.
-- tipe 1: repeat requests for the same destination are not treated as duplicates.
INSERT INTO produk (kode_produk, nama_produk, harga_jual, status, stok, tipe, kode_opr) VALUES
('S5',    'Pulsa S 5rb',      5650,  1, 1, 0, 'S'),
('S10',   'Pulsa S 10rb',     10600, 1, 1, 0, 'S'),
('S20',   'Pulsa S 20rb',     20500, 1, 1, 0, 'S'),
('S25',   'Pulsa S 25rb',     25450, 1, 1, 0, 'S'),
('S50',   'Pulsa S 50rb',     50100, 1, 1, 0, 'S'),
('S100',  'Pulsa S 100rb',    99200, 1, 1, 0, 'S'),
('S?',    'Pulsa 5rb-1jt',    800,   1, 1, 0, 'S'),
('N5',    'Pulsa N 5rb',      5700,  1, 1, 0, 'N'),
('N10',   'Pulsa N 10rb',     10650, 1, 1, 0, 'N'),
('N25',   'Pulsa N 25rb',     25400, 1, 1, 0, 'N'),
('N50',   'Pulsa N 50rb',     50200, 1, 1, 0, 'N'),
('N100',  'Pulsa N 100rb',    99100, 2, 1, 0, 'N'),
('PLN20', 'Token Listrik 20rb',  20700,  1, 1, 1, 'PLN'),
('PLN50', 'Token Listrik 50rb',  50700,  1, 1, 1, 'PLN'),
('PLN100','Token Listrik 100rb', 100700, 1, 1, 1, 'PLN'),
('ADM-PLN',    'Admin Tagihan Listrik', 2800, 1, 1, 1, 'ADM'),
('BKPN-ADMIN', 'Admin Pembayaran Bank', 2300, 1, 1, 1, 'ADM');

-- Group prices: dealer = master + rebat_master, agent = dealer + rebat_dealer + rebat.
-- status 0: the group may buy the product; 1: it may not (N100 here).
INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga_master, harga_dealer, harga, rebat_master, rebat_dealer, rebat) VALUES
('UMUM', 'S5',    0, 5350,   5450,   5550,   100, 50, 50),
('UMUM', 'S10',   0, 10300,  10400,  10500,  100, 50, 50),
('UMUM', 'S20',   0, 20200,  20300,  20400,  100, 50, 50),
('UMUM', 'S25',   0, 25150,  25250,  25350,  100, 50, 50),
('UMUM', 'S50',   0, 49800,  49900,  50000,  100, 50, 50),
('UMUM', 'S100',  0, 98900,  99000,  99100,  100, 50, 50),
('UMUM', 'S?',    0, 300,    400,    500,    100, 50, 50),
('UMUM', 'N5',    0, 5400,   5500,   5600,   100, 50, 50),
('UMUM', 'N10',   0, 10350,  10450,  10550,  100, 50, 50),
('UMUM', 'N25',   0, 25100,  25200,  25300,  100, 50, 50),
('UMUM', 'N50',   0, 49900,  50000,  50100,  100, 50, 50),
('UMUM', 'N100',  1, 98800,  98900,  99000,  100, 50, 50),
('UMUM', 'PLN20', 0, 20400,  20500,  20600,  100, 50, 50),
('UMUM', 'PLN50', 0, 50400,  50500,  50600,  100, 50, 50),
('UMUM', 'PLN100',0, 100400, 100500, 100600, 100, 50, 50),
('UMUM', 'ADM-PLN',    0, 2500, 2600, 2700, 100, 50, 50),
('UMUM', 'BKPN-ADMIN', 0, 2000, 2100, 2200, 100, 50, 50);

-- Operator of a number prefix (area codes listed under "Kode Prefix" in opcode.ini use the
-- digits after the area code, e.g. 021 88..: N).
INSERT INTO tarsim_kode (hlr, kode) VALUES
('0811', 'S'), ('0812', 'S'), ('0813', 'S'), ('0821', 'S'), ('0822', 'S'), ('0823', 'S'),
('0851', 'S'), ('0852', 'S'), ('0853', 'S'),
('0814', 'N'), ('0815', 'N'), ('0816', 'N'), ('0855', 'N'), ('0856', 'N'), ('0857', 'N'),
('0858', 'N'), ('88', 'N');

-- ---------------------------------------------------------------------------------------------
-- Terminals of the family.
INSERT INTO terminal (terminal, modul, status, kode_kelompok, hide) VALUES
(1,  'Qovrel',         1, '', 0),
(2,  'Qovrel',         1, '', 0),
(3,  'Qovrel Bridge',  1, '', 0),
(11, 'SMS Sender',     1, '', 0),
(12, 'SMS Center',     0, '', 0),
(16, 'GSM SMS Module', 1, '', 0),
(17, 'GSM SMS Module', 1, '', 0),
(20, 'Voucher Fisik',  1, '', 0);

-- Which terminal executes which product: command template (+ "@" + target), buy price,
-- ceiling price, routing priority and stock counter.
INSERT INTO parsing (kode_produk, terminal, active, prioritas, harga_beli, harga_jual, cmd, target, dec_stok) VALUES
('S5',    16, 1, 1, 5200,  5850,   '*858*<tujuan>*5000#', '', 0),
('S10',   16, 1, 1, 10150, 10800,  '*858*<tujuan>*10000#', '', 0),
('S20',   16, 1, 1, 20050, 20700,  '*858*<tujuan>*20000#', '', 0),
('S25',   16, 1, 1, 25000, 25650,  '*858*<tujuan>*25000#', '', 0),
('S50',   16, 1, 1, 49650, 50300,  '*858*<tujuan>*50000#', '', 0),
('S100',  16, 1, 1, 98750, 99400,  '*858*<tujuan>*100000#', '', 0),
('N5',    17, 1, 1, 5250,  5900,   '*123*<tujuan>*5#', '', 0),
('N10',   17, 1, 1, 10200, 10850,  '*123*<tujuan>*10#', '', 0),
('N25',   17, 1, 1, 24950, 25600,  '*123*<tujuan>*25#', '', 0),
('N50',   17, 1, 1, 49750, 50400,  '*123*<tujuan>*50#', '', 0),
('N100',  17, 1, 1, 98650, 99300,  '*123*<tujuan>*100#', '', 0),
('S10',   3,  1, 2, 10200, 10800,  'S10.<tujuan>.<n>', 'pusat', 0),
('N10',   3,  1, 2, 10250, 10850,  'N10.<tujuan>.<n>', 'pusat', 0),
('S?',    3,  1, 1, 150,   800,    'S<?denom>.<tujuan>#<n>', 'pusat', 0),
('PLN20', 3,  1, 1, 20250, 20900,  'PLN20.<idpelanggan>.<nohppelanggan>', 'pusat', 0),
('PLN50', 3,  1, 1, 50250, 50900,  'PLN50.<idpelanggan>.<nohppelanggan>', 'pusat', 0),
('PLN100',3,  1, 1, 100250,100900, 'PLN100.<idpelanggan>.<nohppelanggan>', 'pusat', 0),
('ADM-PLN',    3, 1, 1, 2300, 3000, 'BAYAR.<produk>.<tujuan>.<bayar>', 'pusat', 0),
('BKPN-ADMIN', 3, 1, 1, 1800, 2500, 'BKPN.<kode>.<bayar>', 'pusat', 0),
('S5',    20, 1, 1, 5000,  5850,   'VCR.S5.<tujuan>', '', 40),
('N5',    20, 1, 1, 5050,  5900,   'VCR.N5.<tujuan>', '', 25);

-- Terminal lists by area (";key;" in nomor_prefik); status 1 active.
INSERT INTO hlr_distribution (nomor_prefik, tujuan, status) VALUES
(';bandung;', '17;3', 1),
(';DA0003;', '16', 0);

-- A physical voucher already given for a destination (routes repeats to "Voucher Fisik").
INSERT INTO fisik (kode_produk, tujuan) VALUES
('S5', '081299990000');

-- Customer-service canned answers.
INSERT INTO balasan (jenis, katakunci, balasan) VALUES
('CS', 'saldo',   'Untuk cek saldo kirim SALDO.PIN'),
('CS', 'gagal',   'Transaksi gagal dikembalikan otomatis ke saldo Anda paling lambat 1x24 jam'),
('CS', 'deposit', 'Tiket deposit bisa dipesan setiap hari sampai pukul 21.00');

-- A little history (three days ago) so that reports have something to show.
INSERT INTO transaksi (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, kode_reseller, hp_reseller, deposit_awal, deposit_akhir, harga_beli, harga_dasar, terminal, status, keterangan, sn) VALUES
('1', DATE_SUB(NOW(), INTERVAL 3 DAY), DATE_SUB(NOW(), INTERVAL 3 DAY), 'S10', '081298765432', 'DA0001', 'demoagen@p2p', 510350, 500000, 10350, 10150, 16, 1, 'S10 ke 081298765432 BERHASIL SN:9876543210123', '9876543210123'),
('1', DATE_SUB(NOW(), INTERVAL 3 DAY), DATE_SUB(NOW(), INTERVAL 3 DAY), 'N25', '085612345678', 'DA0002', 'agendua@p2p', 75000, 75000, 25300, 24950, 17, 0, 'N25 ke 085612345678 GAGAL nomor tidak aktif', '');
INSERT INTO transaksi_ (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, kode_reseller, hp_reseller, deposit_awal, deposit_akhir, harga_beli, harga_dasar, terminal, status, keterangan, sn)
SELECT kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, kode_reseller, hp_reseller, deposit_awal, deposit_akhir, harga_beli, harga_dasar, terminal, status, keterangan, sn FROM transaksi
WHERE kode_reseller IN ('DA0001', 'DA0002') AND datetime_transaksi < DATE_SUB(NOW(), INTERVAL 2 DAY);

-- ---------------------------------------------------------------------------------------------
-- Price list, electricity token and bill payment, to try as the demo agent (PIN 3333):
--   CEKHARGA S 3333                        the agent's prices of operator S
--   12345678901 20 081234567890 3333       token PLN20 for meter 12345678901, sent to the buyer's phone
--   BAYAR PLNB 532100001234 152500 3333    pays the bill below (fee product ADM-PLN, terminal 3)
-- A terminal's inquiry of customer 532100001234: the leading number of pesan is the bill total.
INSERT INTO e2e_queue (tanggal, msisdn, pesan, terminal, trx_id) VALUES
(NOW(), '532100001234', '152500 TAGIHAN LISTRIK DEMO PELANGGAN 532100001234', 3, 'INQ-DEMO-1');

-- ---------------------------------------------------------------------------------------------
-- Money services: deposit transfer, points, rebate, deposit tickets, bank payments.
-- Agen Bawah (DA0004, PIN 6666, agenbawah@p2p) is the demo agent's downline and owes it 25,000
-- from a transfer on credit, so that the demo agent can also take deposit back from it
-- ("TRANSFER.DA0004.k10000.3333") and record the repayment ("TRANSFER.DA0004.b25000.3333").
-- The demo agent has 250 points (cashable from 100 at Rp.10 each) and a rebate of 7,500 to cash;
-- a bank payment of it (code 123456) waits for its confirmation or cancellation: only the day the
-- demo was loaded (the channel's messages are for today's payments).
INSERT INTO reseller (kode_reseller, nama_reseller, deposit, alamat, pin, status, manual, terminal, kode_upline, level, kode_kelompok) VALUES
('DA0004', 'Agen Bawah', 60000, 'Depok', '6666', 1, 1, 1, 'DA0001', 3, 'UMUM');
INSERT INTO hp_reseller (kode_reseller, hp, challenge, opr) VALUES
('DA0004', 'agenbawah@p2p', '7d0928a6e40d723dc9390c3184bf8744d3cc436ff93005d70a07d603346647cf', '1, demo');
INSERT INTO reseller_log (kode_reseller, deposit_kredit, hit, biaya, pesan_promo, pesan_terakhir) VALUES
('DA0004', 0, 0, 0, '', '');
INSERT INTO jurnal_piutang (tanggal, keterangan, reff, debet, kredit, saldo, kode_reseller) VALUES
(DATE_SUB(NOW(), INTERVAL 2 DAY), 'Hutang Penambahan Deposit Via YM', 'REFF', 0, 25000, 25000, 'DA0004');
INSERT INTO rekening (tanggal, kode_rekening, debet, kredit, saldo, kode_reseller, uraian, opr) VALUES
(DATE_SUB(NOW(), INTERVAL 1 DAY), '10000001', 0, 7500, 7500, 'DA0001', 'Rebat kelompok harga bulan lalu', 'demo');
INSERT INTO transaksi (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, kode_reseller, hp_reseller, deposit_awal, deposit_akhir, harga_beli, harga_dasar, terminal, status, keterangan, sn) VALUES
('bkpn-123456', NOW(), NOW(), 'BKPN', '123456', 'DA0001', 'tarsim@p2p', 550000, 500000, 50000, 0, 3, 2, 'Pembayaran bank kode 123456 menunggu konfirmasi', '');

-- ---------------------------------------------------------------------------------------------
-- Account services: registration, history, complaints.
-- A newcomer registers from its own identity with "DAFTAR#name#town#PIN" (scripts/run 4 serves
-- the unregistered peer "pendatang"); an upline registers a downline with
-- "REG#code#name#address#identity#new PIN#own PIN". Yesterday's bookings of the demo agent
-- answer "DETAIL 1 trx", "DETAIL 1 saldo" and "CEKTRX 081377776666@1 3333".
INSERT INTO transaksi_ (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, kode_reseller, hp_reseller, deposit_awal, deposit_akhir, harga_beli, harga_dasar, terminal, status, keterangan, sn) VALUES
('1', DATE_SUB(NOW(), INTERVAL 1 DAY), DATE_SUB(NOW(), INTERVAL 1 DAY), 'S5', '081377776666', 'DA0001', 'tarsim@p2p', 520000, 514450, 5550, 5200, 16, 1, 'S5 ke 081377776666 BERHASIL SN:5550001112223', '5550001112223'),
('1', DATE_SUB(NOW(), INTERVAL 1 DAY), DATE_SUB(NOW(), INTERVAL 1 DAY), 'N10', '085698765432', 'DA0001', 'tarsim@p2p', 514450, 503900, 10550, 10200, 17, 1, 'N10 ke 085698765432 BERHASIL SN:1010101010', '1010101010'),
('1-out', DATE_SUB(NOW(), INTERVAL 1 DAY), DATE_SUB(NOW(), INTERVAL 1 DAY), '-', 'DA0002', 'DA0001', 'tarsim@p2p', 503900, 500000, 3900, 0, 1, 1, 'Transfer deposit ke DA0002', '');

-- Canned answer for complaints that ask about registering ("K ... daftar ...").
INSERT INTO balasan (jenis, katakunci, balasan) VALUES
('CS', 'daftar', 'Daftar sendiri: kirim DAFTAR#Nama#Kota#PIN dari nomor/ID Anda;#;Daftarkan downline: REG#Kode#Nama#Alamat#NomorID#PINBaru#PIN Anda');

COMMIT;
