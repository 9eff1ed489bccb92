/* Loops for up to 30 seconds, then says so; a halt ends it sooner. */
call time 'R'
do while time('E') < 30
  nop
end
return 'ran to its end'
