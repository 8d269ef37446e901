#!/usr/bin/env bash
# What the phone costs idle and in a call, beside a lean command-line SIP phone (baresip), a
# bare GTK 3 window and, for memory, that window drawing text and holding an SQLite database in
# C++ (what the phone cannot be without before any code of its own), all in one run on one
# virtual display:
#   - user-space instructions per second, idle and registered, and in a PCMU call to an echoing
#     sipp peer on loopback (callgrind, every thread; the phone's window thread apart);
#   - wake-ups per second by thread over the same windows (voluntary and involuntary context
#     switches, from a run without instrumentation);
#   - resident memory MEMORY_AFTER seconds after the window maps (after the start for baresip);
#   - a tone through an echoed call keeps its frequency and level;
#   - a PCMU call through a private PulseAudio server with null devices, reached through ALSA's
#     pulse plugin as on a desktop, beside the phone's call on its own clock and twinkle's call
#     on the same server: share of a core, wake-ups per second and the busiest thread.
# Every figure is printed beside the references', with the ratios.
#   bench/app/phone_cost.sh [build folder]
# IDLE_SECONDS, CALL_SECONDS (30 each) and MEMORY_AFTER (30) shorten or lengthen the windows.
# The phone's SIP goes through the cipher relay to sipp, as in the interop tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
phone="$build/app/korvan-qlx-k35"
bare="$build/bench/bare_gtk_window"
text_window="$build/bench/text_gtk_window"
relay="$build/tools/cipher-relay/cipher-relay"
tone_check="$build/bench/echo_tone_check"
scenario="$here/echo_callee.xml"
schema="$here/../../resources/database/template.sql"
idle_seconds=${IDLE_SECONDS:-30}
call_seconds=${CALL_SECONDS:-30}
memory_after=${MEMORY_AFTER:-30}
settle_seconds=3  # after registration or answer, before a window opens

bash "$here/install_bench_deps.sh"
for tool in "$phone" "$bare" "$text_window" "$relay" "$tone_check"; do
  [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
done

source "$here/../../tests/virtual_display.sh"
start_display_session
results="$work/results"
sipp_pid=""
mkdir -p "$results"

free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
now() { date +%s.%N; }
calc() { awk "BEGIN {printf \"%.3f\", $1}"; }
wait_for_line() {  # file, text, seconds
  for _ in $(seq $(($3 * 10))); do
    grep -qx "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "no '$2' within $3 s" >&2
  return 1
}
sleep_until() { local left; left=$(calc "$1 - $(now)"); [ "${left:0:1}" = "-" ] || sleep "$left"; }

# "<tid> <name> <context switches>" for every thread of a process.
thread_switches() {
  for task in /proc/"$1"/task/*; do
    local tid=${task##*/}
    local name; name=$(tr ' ' '_' <"$task/comm" 2>/dev/null) || continue
    local switches; switches=$(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status" 2>/dev/null) || continue
    echo "$tid $name $switches"
  done
}
# Wake-ups per second by thread between two snapshots; a thread born in between starts at 0.
wakeups_by_thread() {  # before-file after-file seconds pid
  awk -v seconds="$3" -v pid="$4" 'NR == FNR {before[$1] = $3; next}
    { rate = ($3 - before[$1]) / seconds; total += rate
      printf "    %-16s %-7s %7.2f/s\n", $2, ($1 == pid ? "(main)" : ""), rate }
    END { printf "    %-24s %7.2f/s\n", "all threads", total }' "$1" "$2"
}

# One subject's SIP peer: sipp as registrar and echoing callee; the phone reaches it through the
# relay. Leaves sip_target (where the subject registers and calls) and up_file.
start_peer() {  # name, through_relay
  local sipp_port; sipp_port=$(free_udp_port)
  up_file="$work/$1.up"
  : >"$up_file"
  local contact_port=$sipp_port
  if [ "$2" = relay ]; then
    local relay_out="$work/$1.relay"
    (cd "$work" && exec "$relay" 0 "$sipp_port") >"$relay_out" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 50); do grep -q '^ready' "$relay_out" && break; sleep 0.1; done
    contact_port=$(awk '/^ready/ {print $2}' "$relay_out")
  fi
  local hold_ms=$(((settle_seconds + call_seconds + 10) * 1000))
  sipp -sf "$scenario" -i 127.0.0.1 -p "$sipp_port" -mp "$(free_udp_port)" -rtp_echo \
    -d "$hold_ms" -nostdin -key up_file "$up_file" -key contact_port "$contact_port" \
    -trace_err -error_file "$work/$1.sipp-errors" >/dev/null 2>&1 &
  sipp_pid=$!
  pids+=("$sipp_pid")
  sip_target="127.0.0.1:$contact_port"
}

# The phone's data folder: the shipped database with one account at the peer, PCMU only.
prepare_phone_data() {
  export XDG_DATA_HOME="$work/phone-data-$1"
  mkdir -p "$XDG_DATA_HOME/korvan-qlx"
  sqlite3 "$XDG_DATA_HOME/korvan-qlx/zqm_cfg_k35.dat" <"$schema"
  sqlite3 "$XDG_DATA_HOME/korvan-qlx/zqm_cfg_k35.dat" "
    update system set local_sip_port = '$(free_udp_port)', local_rtp_port_start = '42000', rtp_red = 0;
    insert into account (desk_answer_type, phone_type, reg_disp_name, reg_isp, is_default, is_enable,
                         reg_pwd, reg_timeout, reg_user, reg_srv)
      values (0, 0, 'bench', 'bench', 1, 1, 'secret', '3600', '100', '$sip_target');"
}

prepare_baresip_config() {
  local folder="$work/baresip-$1"
  mkdir -p "$folder"
  baresip_console=$(free_udp_port)
  local modules; modules=$(dirname "$(dpkg -L baresip-core | grep -m1 '/modules/g711\.so$')")
  cat >"$folder/config" <<EOF
poll_method		epoll
sip_listen		127.0.0.1:$(free_udp_port)
audio_player		aubridge,bench
audio_source		aubridge,bench
audio_alert		aubridge,bench
rtp_ports		43000-43100
module_path		$modules
module			g711.so
module			aubridge.so
module			cons.so
module_app		account.so
module_app		menu.so
cons_listen		127.0.0.1:$baresip_console
EOF
  echo "<sip:100@$sip_target>;auth_pass=secret;regint=3600;audio_codecs=PCMU" >"$folder/accounts"
  : >"$folder/contacts"
  baresip_folder=$folder
}

# Twinkle's command-line mode with one account at the peer, PCMU only, on ALSA's default device;
# its commands come through a FIFO that stays open.
prepare_twinkle() {  # run
  local home="$work/twinkle-$1"
  mkdir -p "$home/.twinkle"
  cat >"$home/.twinkle/bench.cfg" <<EOF
user_name=100
user_domain=127.0.0.1
auth_name=100
auth_pass=secret
registrar=$sip_target
register_at_startup=yes
registration_time=3600
codecs=g711u
EOF
  cat >"$home/.twinkle/twinkle.sys" <<EOF
dev_ringtone=alsa:default
dev_speaker=alsa:default
dev_mic=alsa:default
sip_udp_port=$(free_udp_port)
rtp_port=44000
EOF
  twinkle_home=$home
  twinkle_commands="$work/twinkle-$1.commands"
  rm -f "$twinkle_commands"
  mkfifo "$twinkle_commands"
  sleep infinity >"$twinkle_commands" &
  pids+=($!)
}

# Starts a subject (phone, phone_pulse, twinkle, baresip, gtk_window, gtk_window_without_gl or text_window) with an
# optional wrapper (the profiler); leaves its
# process id in subject_pid and the time its window mapped (or it started) in shown_at.
start_subject() {  # subject, run, wrapper...
  local subject=$1 run=$2; shift 2
  case $subject in
    phone)
      start_peer "$subject-$run" relay
      prepare_phone_data "$run"
      (cd "$work" && exec "$@" "$phone") >"$work/$subject-$run.out" 2>&1 &
      ;;
    phone_pulse)
      start_peer "$subject-$run" relay
      prepare_phone_data "$subject-$run"
      (cd "$work" && exec env "${sound_settings[@]}" "$@" "$phone") >"$work/$subject-$run.out" 2>&1 &
      ;;
    twinkle)
      start_peer "$subject-$run" plain
      prepare_twinkle "$run"
      (cd "$work" && HOME="$twinkle_home" exec env "${sound_settings[@]}" "$@" twinkle -c -f bench \
        <"$twinkle_commands") >"$work/$subject-$run.out" 2>&1 &
      ;;
    baresip)
      start_peer "$subject-$run" plain
      prepare_baresip_config "$run"
      (cd "$work" && exec "$@" baresip -f "$baresip_folder") >"$work/$subject-$run.out" 2>&1 &
      ;;
    gtk_window)
      (cd "$work" && exec "$@" "$bare" "bench reference") >"$work/$subject-$run.out" 2>&1 &
      ;;
    gtk_window_without_gl)
      (cd "$work" && GDK_GL=disable exec "$@" "$bare" "bench reference") >"$work/$subject-$run.out" 2>&1 &
      ;;
    text_window)
      (cd "$work" && GDK_GL=disable exec "$@" "$text_window" "bench reference") >"$work/$subject-$run.out" 2>&1 &
      ;;
  esac
  subject_pid=$!
  pids+=("$subject_pid")
  case $subject in
    phone*) window=$(timeout 180 xdotool search --sync --onlyvisible --name '^KORVAN QLX K35$' | head -n1) ;;
    gtk_window* | text_window) window=$(timeout 180 xdotool search --sync --onlyvisible --name '^bench reference$' | head -n1) ;;
    baresip | twinkle) window="" ;;
  esac
  shown_at=$(now)
  case $subject in gtk_window* | text_window) ;; *) wait_for_line "$up_file" registered 180 ;; esac
}

places_calls() { [ "$1" = phone ] || [ "$1" = baresip ]; }

place_call() {  # subject
  case $1 in
    twinkle) echo "call sip:200@$sip_target" >"$twinkle_commands" ;;
    phone*)
      xdotool windowfocus --sync "$window"
      xdotool type --delay 50 200
      xdotool key Return
      ;;
    baresip) echo "/dial sip:200@$sip_target" >/dev/udp/127.0.0.1/"$baresip_console" ;;
  esac
  wait_for_line "$up_file" up 60
}

stop_subject() {
  kill "$subject_pid" 2>/dev/null || true
  # Twinkle's command-line mode outlives SIGTERM.
  for _ in $(seq 50); do kill -0 "$subject_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$subject_pid" 2>/dev/null || true
  wait "$subject_pid" 2>/dev/null || true
  [ -z "$sipp_pid" ] || kill "$sipp_pid" 2>/dev/null || true
  sipp_pid=""
}

# The run without instrumentation: memory and wake-ups.
watch_run() {  # subject
  local subject=$1 out="$results/$1"
  start_subject "$subject" watch
  sleep "$settle_seconds"
  thread_switches "$subject_pid" >"$out.idle.before"
  local idle_start; idle_start=$(now)
  sleep_until "$(calc "$shown_at + $memory_after")"
  awk '/^VmRSS:/ {print $2}' "/proc/$subject_pid/status" >"$out.rss"
  sleep_until "$(calc "$idle_start + $idle_seconds")"
  thread_switches "$subject_pid" >"$out.idle.after"
  wakeups_by_thread "$out.idle.before" "$out.idle.after" "$(calc "$(now) - $idle_start")" \
    "$subject_pid" >"$out.idle.wakeups"
  if places_calls "$subject"; then
    place_call "$subject"
    sleep "$settle_seconds"
    thread_switches "$subject_pid" >"$out.call.before"
    local call_start; call_start=$(now)
    sleep "$call_seconds"
    thread_switches "$subject_pid" >"$out.call.after"
    wakeups_by_thread "$out.call.before" "$out.call.after" "$(calc "$(now) - $call_start")" \
      "$subject_pid" >"$out.call.wakeups"
  fi
  stop_subject
}

# User and system time are fields 14 and 15, 12 and 13 after the name in parentheses.
ticks_of() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "$1"; }
# "all process <clock ticks of CPU>" for the whole process, threads that ended included (twinkle
# starts threads as it goes), then "<tid> <name> <clock ticks>" for every thread alive.
thread_ticks() {
  echo "all process $(ticks_of "/proc/$1/stat")"
  for task in /proc/"$1"/task/*; do
    local name; name=$( (tr ' ' '_' <"$task/comm") 2>/dev/null) || continue
    local ticks; ticks=$(ticks_of "$task/stat" 2>/dev/null) || continue
    echo "${task##*/} $name $ticks"
  done
}
# Share of a core of the whole process and of its busiest thread since a snapshot.
cpu_share() {  # before-file seconds, the later snapshot on stdin
  awk -v seconds="$2" -v hz="$(getconf CLK_TCK)" 'NR == FNR {before[$1] = $3; next}
    { used = ($3 - before[$1]) / hz
      if ($1 == "all") { total = used; next }
      if (used >= busiest) { busiest = used; name = $2 } }
    END { printf "%.2f %.2f %s\n", 100 * total / seconds, 100 * busiest / seconds, name }' "$1" /dev/stdin
}

# A call, with or without the sound server: share of a core, busiest thread and wake-ups.
server_call_run() {  # subject
  local subject=$1 out="$results/$1"
  start_subject "$subject" server
  sleep "$settle_seconds"
  place_call "$subject"
  sleep "$settle_seconds"
  thread_switches "$subject_pid" >"$out.server.before"
  thread_ticks "$subject_pid" >"$out.server.ticks"
  local start; start=$(now)
  sleep "$call_seconds"
  thread_switches "$subject_pid" >"$out.server.after"
  local seconds; seconds=$(calc "$(now) - $start")
  thread_ticks "$subject_pid" | cpu_share "$out.server.ticks" "$seconds" >"$out.server.cpu"
  wakeups_by_thread "$out.server.before" "$out.server.after" "$seconds" "$subject_pid" >"$out.server.wakeups"
  stop_subject
}

# Instructions of every thread since the last dump, and of the main thread, for one dump.
dump_instructions() {  # dump number, output prefix
  callgrind_control -d "$subject_pid" >/dev/null
  local files=("$work/callgrind.$subject_pid".$1-*)
  awk '/^summary:/ {total += $2; if (FILENAME ~ /-01$/) main += $2} END {print total + 0, main + 0}' \
    "${files[@]}" >"$2"
}

# The run under callgrind: instructions per second idle and in the call.
count_run() {  # subject
  local subject=$1 out="$results/$1"
  start_subject "$subject" count valgrind --tool=callgrind --separate-threads=yes \
    --callgrind-out-file="$work/callgrind.%p"
  sleep "$settle_seconds"
  dump_instructions 1 /dev/null
  local start; start=$(now)
  sleep "$idle_seconds"
  dump_instructions 2 "$out.idle.instructions"
  calc "$(now) - $start" >"$out.idle.seconds"
  if places_calls "$subject"; then
    place_call "$subject"
    sleep "$settle_seconds"
    dump_instructions 3 /dev/null
    start=$(now)
    sleep "$call_seconds"
    dump_instructions 4 "$out.call.instructions"
    calc "$(now) - $start" >"$out.call.seconds"
  fi
  stop_subject
}

tone_run() {
  start_peer tone relay
  # The engine's start-up notes go to the same output: keep the verdict only.
  (cd "$work" && "$tone_check" "sip:200@$sip_target") 2>/dev/null | grep '^tone' >"$results/tone" || true
  kill "$sipp_pid" 2>/dev/null || true
}

sound_server_calls() {
  # The phone on its own clock is the phone that finds no sound server.
  server_call_run phone
  bash "$here/../../tests/sound/sound_server.sh" start "$sound_server"
  mapfile -t sound_settings < "$sound_server/client.env"
  for subject in phone_pulse twinkle; do
    echo "measuring $subject on the sound server ..." >&2
    server_call_run "$subject"
  done
  bash "$here/../../tests/sound/sound_server.sh" stop "$sound_server"
}
report_sound_server_calls() {
  read -r own_cpu own_busiest own_thread <"$results/phone.server.cpu"
  read -r pulse_cpu pulse_busiest pulse_thread <"$results/phone_pulse.server.cpu"
  read -r twinkle_cpu twinkle_busiest twinkle_thread <"$results/twinkle.server.cpu"
  call_wakeups() { awk '/all threads/ {print $3 + 0}' "$results/$1.server.wakeups"; }
  awk -v oc="$own_cpu" -v pc="$pulse_cpu" -v tc="$twinkle_cpu" -v ob="$own_busiest" -v pb="$pulse_busiest" \
      -v tb="$twinkle_busiest" -v ot="$own_thread" -v pt="$pulse_thread" -v tt="$twinkle_thread" \
      -v ow="$(call_wakeups phone)" -v pw="$(call_wakeups phone_pulse)" -v tw="$(call_wakeups twinkle)" \
      -v call="$call_seconds" 'function ratio(a, b) { return b > 0 ? a / b : 0 } BEGIN {
    printf "PCMU call (%d s) through a private PulseAudio (ALSA pulse plugin), share of a core: phone %.2f %%, twinkle %.2f %%: %.2fx twinkle (target <= 1x); the phone on its own clock %.2f %%: %.2fx\n", call, pc, tc, ratio(pc, tc), oc, ratio(pc, oc)
    printf "  wake-ups per second of the threads alive at the end: phone %.1f, twinkle %.1f: %.2fx twinkle; the phone on its own clock %.1f: %.2fx\n", pw, tw, ratio(pw, tw), ow, ratio(pw, ow)
    printf "  busiest thread: phone %s %.2f %%, twinkle %s %.2f %%: %.2fx twinkle; on its own clock %s %.2f %%\n", pt, pb, tt, tb, ratio(pb, tb), ot, ob
  }'
  for subject in phone_pulse twinkle; do
    echo "wake-ups by thread, $subject in the call on the sound server:"; cat "$results/$subject.server.wakeups"
  done
}
sound_server="$work/sound-server"

# SOUND_SERVER_ONLY=1 measures the calls on the sound server alone.
if [ "${SOUND_SERVER_ONLY:-0}" = 1 ]; then
  sound_server_calls
  report_sound_server_calls
  exit 0
fi

for subject in gtk_window baresip phone; do
  echo "measuring $subject ..." >&2
  watch_run "$subject"
  count_run "$subject"
done
# The phone turns GDK's GL set-up off (it draws with Cairo only): the like-for-like windows.
watch_run gtk_window_without_gl
watch_run text_window
tone_run
sound_server_calls

# ---- report ----
per_second() { awk -v s="$(cat "$2")" '{printf "%.0f %.0f\n", $1 / s, $2 / s}' "$1"; }
read -r phone_call phone_call_gui < <(per_second "$results/phone.call.instructions" "$results/phone.call.seconds")
read -r phone_idle phone_idle_gui < <(per_second "$results/phone.idle.instructions" "$results/phone.idle.seconds")
read -r lean_call _ < <(per_second "$results/baresip.call.instructions" "$results/baresip.call.seconds")
read -r lean_idle _ < <(per_second "$results/baresip.idle.instructions" "$results/baresip.idle.seconds")
read -r bare_idle _ < <(per_second "$results/gtk_window.idle.instructions" "$results/gtk_window.idle.seconds")
all_threads() { awk '/all threads/ {print $3 + 0}' "$results/$1.idle.wakeups"; }
phone_wakeups=$(all_threads phone); lean_wakeups=$(all_threads baresip); bare_wakeups=$(all_threads gtk_window)
phone_rss=$(cat "$results/phone.rss"); lean_rss=$(cat "$results/baresip.rss"); bare_rss=$(cat "$results/gtk_window.rss")
plain_rss=$(cat "$results/gtk_window_without_gl.rss"); text_rss=$(cat "$results/text_window.rss")

awk -v pc="$phone_call" -v pcg="$phone_call_gui" -v lc="$lean_call" \
    -v pi="$phone_idle" -v pig="$phone_idle_gui" -v li="$lean_idle" -v bi="$bare_idle" \
    -v pw="$phone_wakeups" -v lw="$lean_wakeups" -v bw="$bare_wakeups" \
    -v pr="$phone_rss" -v lr="$lean_rss" -v br="$bare_rss" -v nr="$plain_rss" -v tr="$text_rss" \
    -v idle="$idle_seconds" -v call="$call_seconds" -v mem="$memory_after" 'BEGIN {
  m = 1e6
  printf "PCMU call (%d s), instructions per second: phone %.2f M (window thread %.2f M), baresip %.2f M: %.1fx baresip (target <= 3x)\n", call, pc / m, pcg / m, lc / m, pc / (lc > 0 ? lc : 1)
  printf "idle and registered (%d s), instructions per second: phone %.3f M (window thread %.3f M; target < 0.1 M), baresip %.0f, bare GTK window %.0f\n", idle, pi / m, pig / m, li, bi
  printf "idle wake-ups per second, all threads: phone %.2f (target <= 2), baresip %.2f, bare GTK window %.2f\n", pw, lw, bw
  printf "resident memory %d s after the window maps: phone %.1f MiB, bare GTK window %.1f MiB (%.1f MiB with GDK GL off, as the phone runs), baresip %.1f MiB: %.2fx the bare window, %.2fx the one with GL off (target <= 1.3x)\n", mem, pr / 1024, br / 1024, nr / 1024, lr / 1024, pr / br, pr / nr
  printf "  the bare window with GL off drawing text in the skin'"'"'s fonts and holding an SQLite database in C++: %.1f MiB, %.2fx the bare one; the phone is %.2fx of it\n", tr / 1024, tr / nr, pr / tr
}'
for subject in phone baresip gtk_window; do
  echo "wake-ups by thread, $subject idle:"; cat "$results/$subject.idle.wakeups"
  [ -f "$results/$subject.call.wakeups" ] && { echo "wake-ups by thread, $subject in the call:"; cat "$results/$subject.call.wakeups"; }
done
echo "audio: $(cat "$results/tone")"
report_sound_server_calls
