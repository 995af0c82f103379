-- LÖVE peer of bench/scenes/empty: nothing to draw, only the frame itself.

package.path = love.filesystem.getSource() .. "/../common/?.lua;" .. package.path
local frameloop = require("frameloop")

love.run = function()
    return frameloop.Run({ draw = function() end })
end
