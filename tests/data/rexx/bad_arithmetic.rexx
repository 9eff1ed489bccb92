/* Run-time error 41: bad arithmetic conversion. */
x = 'a' + 1
return x
