/* SPDX-License-Identifier: MIT */
/* The city for a postcode, from a small table. The address panel calls it
   with the postcode and the city field's reference; the result pairs with
   those words, so the city comes second. What SAY writes is shown on the
   panel, below it. */
parse arg postcode .
select
  when postcode = '1011' then city = 'Amsterdam'
  when postcode = '3011' then city = 'Rotterdam'
  when postcode = '10115' then city = 'Berlin'
  when postcode = '75001' then city = 'Paris'
  otherwise city = ''
end
if city = '' then
  say 'No city is known for postcode' postcode'.'
else
  say 'Postcode' postcode 'is in' city'.'
return postcode city
