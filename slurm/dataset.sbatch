#!/bin/bash
# Renders an imggrayscene dataset across a Slurm cluster: one array task per shard, each task's
# shard its place in the array, so that N tasks write, together, the files one machine would.
#
#   sbatch --array=1-N slurm/dataset.sbatch OUTDIR --seeds A-B [DATASET OPTION...]
#
# OUTDIR must be a folder every node sees (a shared file system). imggrayscene is found on the
# PATH, or named by IMGGRAYSCENE. A task renders its sequences on the CPUs Slurm gives it
# (--cpus-per-task). A task that stops (time limit, node failure) is resumed by submitting the
# same array again: complete sequences are kept.
#SBATCH --job-name=imggray-dataset
#SBATCH --cpus-per-task=4
set -euo pipefail
if (($# < 2)) || [[ -z ${SLURM_ARRAY_TASK_ID:-} ]]; then
  echo "usage: sbatch --array=1-N slurm/dataset.sbatch OUTDIR --seeds A-B [OPTION...]" >&2
  exit 2
fi
outdir=$1
shift
shard=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))
exec "${IMGGRAYSCENE:-imggrayscene}" dataset "$@" --threads "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$shard/$SLURM_ARRAY_TASK_COUNT" "$outdir"
