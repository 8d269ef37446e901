CREATE TABLE history (display_name TEXT, answered NUMERIC, id INTEGER PRIMARY KEY, length TEXT, number TEXT, time TEXT, type NUMERIC);
CREATE TABLE addr (email TEXT, id INTEGER PRIMARY KEY, name TEXT, phone TEXT, type NUMERIC);
CREATE TABLE account (desk_answer_type NUMERIC, phone_type NUMERIC, reg_disp_name TEXT, reg_isp TEXT, is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, reg_timeout TEXT, reg_user TEXT, reg_srv TEXT);
CREATE TABLE system (lang NUMERIC, rcd_path TEXT, first_run , local_rtp_port_start TEXT, local_sip_port TEXT, log_level NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, snd_rx_level NUMERIC, snd_tx_level NUMERIC, speaker_dev NUMERIC);
INSERT INTO system (lang, rcd_path, first_run, local_rtp_port_start, local_sip_port, log_level, microphone_dev, rtp_red, snd_rx_level, snd_tx_level, speaker_dev) VALUES (1, '', '0', '20000', '8200', 0, '', 1, 30, 30, '');
