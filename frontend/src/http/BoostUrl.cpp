// Boost.URL is used without its packaged library: its compiled part is built
// here, in this one file for the whole program, since a second copy would
// define every symbol twice.
#include <boost/url/src.hpp>
