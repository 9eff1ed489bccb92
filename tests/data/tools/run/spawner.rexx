/* Starts a command that would outlive it, says its process number, and
   waits for ever. */
address system 'sleep 300 >/dev/null 2>&1 & echo $!'
do forever
  nop
end
