#!/usr/bin/env bash
# Long run of the calls' stress test: random interleavings of keys and the far side's
# messages, with the GUI thread held back at random moments.
#   STRESS_EPISODES=2000 bash scripts/stress.sh      a long run from a random seed
#   STRESS_SEED=1234 bash scripts/stress.sh          replays the run of that seed
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
export KORVAN_STRESS_EPISODES=${STRESS_EPISODES:-2000}
export KORVAN_STRESS_SEED=${STRESS_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
build/tests/app/calling/app_calling_stress_test --gtest_filter='*FixedSeed' 2>/dev/null
