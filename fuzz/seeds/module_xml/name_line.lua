-- name=mymod
local a = 1
