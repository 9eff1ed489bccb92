/* Says that it started, then never ends on its own. */
say 'started'
do forever
  nop
end
