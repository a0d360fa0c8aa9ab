/* Prototypes of the commands Gorvelle calls whose libraries do not register them yet (keyboard,
 * fonts and text, sounds). The module links them by name when it is loaded, so it builds
 * without them. This header goes as soon as the SDK's generated kx_commands.h declares them;
 * until then the prototypes below follow the commands' descriptors. */
#ifndef GORVELLE_PENDING_COMMANDS_H
#define GORVELLE_PENDING_COMMANDS_H

#include <kx.h>

/* %KeyDown%key: 1 while the key is held. */
int32_t _fkeydown(int32_t key);

/* %LoadFont$fontname%height=12%bold=0%italic=0%underline=0: a font handle, 0 on failure. */
int32_t _floadfont(struct kxstr* fontname, int32_t height, int32_t bold, int32_t italic,
                   int32_t underline);

/* SetFont%font */
void _fsetfont(int32_t font);

/* Text%x%y$text%centre_x=0%centre_y=0 */
void _ftext(int32_t x, int32_t y, struct kxstr* text, int32_t centre_x, int32_t centre_y);

/* %LoadSound$filename: a sound handle, 0 on failure. */
int32_t _floadsound(struct kxstr* filename);

/* %PlaySound%sound: the channel it plays on. */
int32_t _fplaysound(int32_t sound);

#endif
