/* */
return 'x'
