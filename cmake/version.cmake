# The one release number of the programs and the page.
set(LEERBAU_VERSION 1.0)
