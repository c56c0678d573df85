#!/usr/bin/env bash
# The dataset on a real Slurm: starts a one-machine cluster from Debian's packages (munge,
# slurmctld, slurmd; proctrack/linuxproc and task/none, as root), submits slurm/dataset.sbatch as
# an array of three tasks for a small dataset, waits until every task has completed, checks the
# result is byte for byte what one machine renders, and stops the cluster. Nothing is faked: the jobs are Slurm's. The
# program is the dev preset's, which the tests' build has made already where they ran first.
source "$(dirname "$0")/common.sh"
cd "$root"
need slurmctld slurmd sbatch sinfo munged munge
[[ $(id -u) == 0 ]] || fail "needs root (its Slurm runs as root)"
cmake --preset dev >/dev/null
cmake --build --preset dev --target imggrayscene >/dev/null
scene=$root/build/dev/imggrayscene/imggrayscene

# munge: a key where there is none, the daemon where it is not running (left running after).
if [[ ! -s /etc/munge/munge.key ]]; then
  install -d -o munge -g munge -m 700 /etc/munge
  dd if=/dev/urandom bs=1 count=1024 of=/etc/munge/munge.key 2>/dev/null
  chown munge:munge /etc/munge/munge.key
  chmod 400 /etc/munge/munge.key
fi
install -d -o munge -g munge /run/munge /var/lib/munge /var/log/munge
pgrep -x munged >/dev/null || runuser -u munge -- /usr/sbin/munged
munge -n | unmunge >/dev/null || fail "munge does not answer"

cluster=$scratch/cluster
mkdir -p "$cluster/state" "$cluster/spool"
node=$(hostname -s)
export SLURM_CONF=$cluster/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=imggray
SlurmctldHost=$node
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=$node CPUs=$(nproc) State=UNKNOWN
PartitionName=check Nodes=$node Default=YES MaxTime=30 State=UP
CONF
# Stops the daemons this check started, waiting for them to end, and removes their files.
stopcluster() {
  local pidfile pids=()
  for pidfile in "$cluster/slurmd.pid" "$cluster/slurmctld.pid"; do
    [[ -s $pidfile ]] && pids+=("$(cat "$pidfile")")
  done
  if ((${#pids[@]})); then
    kill "${pids[@]}" 2>/dev/null || true
    for _ in $(seq 150); do
      kill -0 "${pids[@]}" 2>/dev/null || break
      sleep 0.2
    done
    kill -9 "${pids[@]}" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap stopcluster EXIT
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 300); do
  sinfo --noheader -o %T 2>/dev/null | grep -qx idle && break
  sleep 0.2
done
sinfo --noheader -o %T | grep -qx idle || { cat "$cluster"/*.log >&2; fail "the node never came up"; }

# Three tasks of one CPU each, against one machine's run. The job is watched every 0.2 s (sbatch
# --wait looks only every few seconds), and a task that waits for a CPU starts as soon as one is
# free (batch_sched_delay=0 above).
job=$(IMGGRAYSCENE=$scene sbatch --parsable --array=1-3 --cpus-per-task=1 -o "$scratch/task-%a.txt" \
  slurm/dataset.sbatch "$scratch/cluster-dataset" --seeds 1-7 --frames 1-6) ||
  { cat "$cluster"/*.log >&2; fail "sbatch did not take the array job"; }
states=
for _ in $(seq 1500); do
  states=$(scontrol -o show job "$job" | grep -o 'JobState=[A-Z_]*' | sort -u | tr '\n' ' ')
  [[ $states =~ PENDING|CONFIGURING|RUNNING|COMPLETING ]] || break
  sleep 0.2
done
[[ $states == "JobState=COMPLETED " ]] ||
  { cat "$scratch"/task-*.txt "$cluster"/*.log >&2; fail "the array job ended as: $states"; }
"$scene" dataset --seeds 1-7 --frames 1-6 "$scratch/one-machine"
diff -r "$scratch/one-machine" "$scratch/cluster-dataset" >"$scratch/diff.txt" ||
  { head -n 20 "$scratch/diff.txt" >&2; fail "the cluster's dataset differs from one machine's"; }
echo "slurm: an array of 3 tasks on a one-machine cluster wrote the dataset of seeds 1-7 as one" \
  "machine does ($(find "$scratch/one-machine" -type f | wc -l) files)"
