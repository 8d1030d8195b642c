#!/bin/sh
# Writes a stand-in model with many wells to standard output, for
# benchmarks of large answers: one black-oil tank, three producers on a
# liquid rate for every water injector on a rate, with productivity indices,
# efficiency factors and PVT regions that vary from well to well, and the
# same output for the same count. examples/many_wells.data is its output for
# 2000 wells:
#   stand_in/many_wells_model.sh 2000 > examples/many_wells.data
set -eu
count=${1:-2000}
case $count in
  '' | *[!0-9]*) echo "usage: $0 [well count]" >&2; exit 1 ;;
esac

cat <<EOF
# Stand-in model with $count wells, written by stand_in/many_wells_model.sh
# $count: one black-oil tank, a water injector after every three producers.

MODEL BLACK_OIL
UNITS METRIC
PHASES WATER OIL GAS
START 2024-01-01
STEPS 12*30 8*90

TANK 2.0e9 260 1.0e-4
SATURATIONS 0.25 0.65 0.10
FVF 1.02 1.30 0.0045
TEMPERATURE 80
DEFAULT_BHP 50 380

PVT 1 1015 840 0.80
PVT 2 1030 865 0.85

EOF

awk -v count="$count" 'BEGIN {
  for (i = 1; i <= count; i++) {
    name = sprintf ("W%05d", i)
    region = 1 + i % 2
    efficiency = (i % 5 == 0) ? " EFAC=0.9" : ""
    if (i % 4 == 0) {
      printf "WELL %s INJECTOR OPEN PI=%d PHASE=WATER PVT=%d%s\n", name, 20 + i % 11, region, efficiency
      printf "TARGET %s RATE\nLIMIT %s RATE %d\n", name, name, 120 + 10 * (i % 7)
    } else {
      printf "WELL %s PRODUCER OPEN PI=%d PVT=%d%s\n", name, 8 + i % 9, region, efficiency
      printf "TARGET %s LRAT\nLIMIT %s LRAT %d\nLIMIT %s BHP %d\n", name, name, 40 + 5 * (i % 6), name, 60 + i % 5
    }
  }
}'
