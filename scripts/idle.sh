# Sourced by the scripts: QV_IDLE is the command prefix that runs a job at
# idle priority (the scheduler's idle class where the system offers it, else
# the lowest nice level), so that it only takes processor time nobody else
# wants.
if command -v chrt >/dev/null 2>&1 && chrt --idle 0 true 2>/dev/null; then
  QV_IDLE=(chrt --idle 0)
else
  QV_IDLE=(nice -n 19)
fi
