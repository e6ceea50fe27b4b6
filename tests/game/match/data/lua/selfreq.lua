-- requires itself while it loads
require("selfreq")
