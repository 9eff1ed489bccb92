/* Loops for up to 30 seconds but answers a halt itself. */
signal on halt
call time 'R'
do while time('E') < 30
  nop
end
return 'ran to its end'
halt:
return 'stopped'
