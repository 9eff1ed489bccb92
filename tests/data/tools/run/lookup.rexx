/* Says what it was given, writes a line on standard error, and returns a
   word for each word of its argument: the postcode, the city, the region
   and a greeting. An unknown postcode gives the postcode alone. */
parse arg postcode .
say 'Looking up' postcode
call lineout '<stderr>', 'lookup: one line on standard error'
if postcode = 12345 then
  return postcode 'Springfield Central Hello'
return postcode
