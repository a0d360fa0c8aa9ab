/* Gorvelle's start-up and main loop: the display, the font, the assets, the title screen, the
 * first level, then 30 logic ticks a second and one drawn frame per display refresh; also the
 * room and the status bar that every frame draws. Part of gorvelle.c. */

/* The main program. */
KX_MAIN {
  int32_t font, timer, ticks, tick;

  __kxRestore(__DATA);
  _fapptitle(KX_STR("Gorvelle - PC (2026 the Kestrix team)"));
  _fgraphics(640, 480, 0, 0);
  font = _floadfont(KX_STR("arial"), 24, 1, 0, 0);
  _fsetfont(font);
  _fsetbuffer(_fbackbuffer());

  /* The pictures: animation strips are cut into cells of a fixed size. */
  img_player = _floadanimimage(KX_STR("images/player.bmp"), 64, 55, 0, 2);
  img_coatstand = _floadanimimage(KX_STR("images/coatstand.bmp"), 28, 53, 0, 3);
  img_brolly = _floadanimimage(KX_STR("images/brolly.bmp"), 49, 53, 0, 2);
  img_bonus = _floadanimimage(KX_STR("images/bonus.bmp"), 48, 48, 0, 4);
  img_uea = _floadanimimage(KX_STR("images/uea.bmp"), 39, 50, 0, 2);
  img_coat = _floadimage(KX_STR("images/coat.bmp"));
  img_boot = _floadimage(KX_STR("images/boots.bmp"));
  img_grave = _floadimage(KX_STR("images/grave.bmp"));
  img_leftwall = _floadimage(KX_STR("images/leftwall.bmp"));
  img_topwall = _floadimage(KX_STR("images/topwall.bmp"));
  img_bottomwall = _floadimage(KX_STR("images/bottomwall.bmp"));
  img_rightwall = _floadimage(KX_STR("images/rightwall.bmp"));
  img_floor = _floadimage(KX_STR("images/floor.bmp"));
  img_gameover = _floadimage(KX_STR("images/gameover2.bmp"));
  img_startscreen = _floadimage(KX_STR("images/startscreen.bmp"));
  img_title = _floadanimimage(KX_STR("images/title.bmp"), 94, 11, 0, 3);

  /* The sounds, beside the images folder. */
  snd_bump = _floadsound(KX_STR("bump.wav"));
  snd_coatnoise = _floadsound(KX_STR("coat.wav"));
  snd_scream = _floadsound(KX_STR("scream.wav"));
  snd_mmmmm = _floadsound(KX_STR("mmmmm.wav"));
  snd_burp = _floadsound(KX_STR("burp.wav"));
  snd_heehee = _floadsound(KX_STR("heehee.wav"));
  snd_brollynoise = _floadsound(KX_STR("umbrella.wav"));

  /* A new game: the player at the room's left door, level 1, no score. */
  player_x = 16;
  player_y = 220;
  player_vel = 4;
  player_f = 0;
  animcounter = 1;
  score = 0;
  level = 1;
  complete = 0;
  lives = 0;
  gravestone = 0;
  deathcounter = 0;
  protect = 0;
  bootson = 0;
  bootcounter = 0;
  screencounter = 0;
  chance = 0;

  startup();

  /* Level 1: one coat stand, perhaps an umbrella, the coat, perhaps boots, a bonus item. */
  createcoatstands();
  if (rnd(10, 0) < 7) createbrollys();
  createcoat();
  if (rnd(10, 0) > 7) createboots();
  createbonus();

  timer = _fcreatetimer(30);

  while (!_fkeydown(KEY_ESCAPE)) {
    /* Logic: one pass per timer tick since the last frame; a slow frame is caught up here. */
    ticks = _fwaittimer(timer);
    for (tick = 1; tick <= ticks; tick++) {
      boottimer();
      death();
      if (lives == 0) moveplayer();
      if (complete == 1) {
        level = level + 1;
        nextlevel();
      }
    }

    /* Drawing: later figures cover earlier ones. The coat stands and the chaser move here, once
     * a frame, and pick-ups are collected as they are drawn. */
    _fcls();
    drawroom();
    drawplayer();
    boot();
    drawbonus();
    movecoatstands();
    moveuea();
    brolly();
    coat();
    scoreboard();
    _fflip(1);
  }
}

/* The title screen, until Space is held (tested before each picture, so Space held at the
 * start skips it). */
void startup(void) {
  while (!_fkeydown(KEY_SPACE)) {
    _fcls();
    _fdrawimage(img_startscreen, 95, 4, 0);
    _fflip(1);
  }
}

/* The room: the floor tiled over the whole screen, then the four brick walls. */
void drawroom(void) {
  _ftileblock(img_floor, 128, 0, 0);
  _fdrawimage(img_leftwall, 0, 0, 0);
  _fdrawimage(img_topwall, 33, 0, 0);
  _fdrawimage(img_bottomwall, 33, 447, 0);
  _fdrawimage(img_rightwall, 602, 0, 0);
}

/* The status bar: score and level on a black bar, and the title strip, whose frame tells
 * whether the boots power is on and whether it is about to run out. */
void scoreboard(void) {
  int32_t f;

  _fcolor(0, 0, 0);
  _frect(100, 2, 440, 27, 1);
  _fcolor(255, 64, 64);
  _ftext(120, 4, text_num("Score: ", score), 0, 0);
  _ftext(440, 4, text_num("Level: ", level), 0, 0);
  f = 0;
  if (bootson == 1 && bootcounter <= 160) f = 1;
  if (bootson == 1 && bootcounter > 160) f = 2;
  _fdrawimage(img_title, 276, 10, f);
}
