/* Shows the program's command line in brackets as a runtime error, which both kxrun and the
 * stand-alone entry report on standard error. */
#include <kx.h>

KX_MAIN {
  _fruntimeerror(__kxStrConcat(__kxStrConcat(KX_STR("["), _fcommandline()), KX_STR("]")));
}
