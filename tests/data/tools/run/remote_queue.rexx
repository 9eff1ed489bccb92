/* Makes the queue named by the argument, on another machine, the current one. */
parse arg name
call rxqueue 'Set', name
say 'set'
return 0
