/* Runs a host command, which restricted mode forbids. */
address system 'echo from a host command'
return 'ran'
