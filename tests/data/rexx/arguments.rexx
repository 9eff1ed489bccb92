/* Describes its arguments: how many, whether the first exists, its length. */
return arg() arg(1, 'E') length(arg(1))
