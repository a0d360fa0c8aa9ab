/* Gorvelle's rules: collecting pick-ups and touching the coat, the boots power, fatal touches
 * and the grave, the next level and its announcement, the game-over screen and the restart.
 * Part of gorvelle.c. */

/* ---- Pick-ups, drawn and collected once a frame ---- */

/* Boots: 50 points, a giggle, and the boots power (protection, and the coat stands and the
 * chaser can be eaten). */
void boot(void) {
  struct kxobj* b = 0;
  KX_FOR_EACH(b, type_boot) {
    _fdrawimage(img_boot, BOOT(b)->x, BOOT(b)->y, 0);
    if (touches_player(img_boot, BOOT(b)->x, BOOT(b)->y, 0)) {
      score = score + 50;
      _fplaysound(snd_heehee);
      __kxObjDelete(b);
      bootson = 1;
      protect = 1;
    }
  }
  __kxObjRelease(b);
}

/* Bonus items: 100, 200, 300 or 400 points by kind. */
void drawbonus(void) {
  struct kxobj* b = 0;
  KX_FOR_EACH(b, type_bonus) {
    _fdrawimage(img_bonus, BONUS(b)->x, BONUS(b)->y, BONUS(b)->kind);
    if (touches_player(img_bonus, BONUS(b)->x, BONUS(b)->y, BONUS(b)->kind)) {
      score = score + 100 * BONUS(b)->kind + 100;
      _fplaysound(snd_mmmmm);
      __kxObjDelete(b);
    }
  }
  __kxObjRelease(b);
}

/* Umbrellas: protection until the boots power ends or the level changes, and 25 points. */
void brolly(void) {
  struct kxobj* b = 0;
  KX_FOR_EACH(b, type_brollys) {
    _fdrawimage(img_brolly, BROLLY(b)->x, BROLLY(b)->y, BROLLY(b)->frame);
    if (touches_player(img_brolly, BROLLY(b)->x, BROLLY(b)->y, BROLLY(b)->frame)) {
      protect = 1;
      score = score + 25;
      _fplaysound(snd_brollynoise);
      __kxObjDelete(b);
    }
  }
  __kxObjRelease(b);
}

/* The coat: 50 points for every frame it is touched, and the level is complete. */
void coat(void) {
  struct kxobj* c = 0;
  KX_FOR_EACH(c, type_coat) {
    _fdrawimage(img_coat, COAT(c)->x, COAT(c)->y, 0);
    if (touches_player(img_coat, COAT(c)->x, COAT(c)->y, 0)) {
      score = score + 50;
      complete = 1;
      _fplaysound(snd_coatnoise);
    }
  }
  __kxObjRelease(c);
}

/* ---- Each tick ---- */

/* The boots power lasts 200 ticks; its end also ends an umbrella's protection. */
void boottimer(void) {
  if (bootson == 1) bootcounter = bootcounter + 1;
  if (bootcounter > 200) {
    bootson = 0;
    protect = 0;
    bootcounter = 0;
  }
}

/* The time spent dead (the game-over screen comes after 100 ticks), then the touches of coat
 * stands and chasers: unprotected, one kills; with the boots on, they are eaten. */
void death(void) {
  struct kxobj *c = 0, *h = 0;

  if (lives == 1) deathcounter = deathcounter + 1;
  if (deathcounter == 100) gameover();

  KX_FOR_EACH(c, type_coatstands) {
    if (touches_player(img_coatstand, COATSTAND(c)->x, COATSTAND(c)->y, 0) && gravestone == 0) {
      lives = 1;
      gravestone = 1;
      if (protect == 1) lives = 0;
      if (lives == 0) gravestone = 0;
      if (protect == 0 && gravestone == 1) _fplaysound(snd_scream);
      if (bootson == 1) {
        score = score + 100;
        __kxObjDelete(c);
        _fplaysound(snd_burp);
      }
    }
  }

  KX_FOR_EACH(h, type_homer) {
    if (touches_player(img_uea, HOMER(h)->x, HOMER(h)->y, 0) && gravestone == 0) {
      lives = 1;
      gravestone = 1;
      if (protect == 1) lives = 0;
      if (lives == 0) gravestone = 0;
      if (protect == 0 && gravestone == 1) _fplaysound(snd_scream);
      if (bootson == 1) {
        score = score + 200;
        __kxObjDelete(h);
        _fplaysound(snd_burp);
      }
    }
  }

  __kxObjRelease(c);
  __kxObjRelease(h);
}

/* ---- Levels ---- */

/* Builds the next level (level has just been raised): a new draw for the pick-ups, the coat at
 * a new height, as many coat stands as the level number up to 8, a chaser from level 15; the
 * player back at the door without protection; then the level-complete screen until Space. */
void nextlevel(void) {
  struct kxobj* c = 0;
  int32_t i;

  chance = to_int(rnd(15, 0));
  deletetypes();
  createcoat();
  KX_SET(c, __kxObjLast(&type_coat));
  COAT(c)->y = to_int(rnd(34, 406));
  if (level < 8) {
    for (i = 1; i <= level; i++) createcoatstands();
  } else {
    for (i = 1; i <= 8; i++) createcoatstands();
  }
  if (level > 14) createuea();
  if (chance > 10) createboots();
  if (chance < 5) createbrollys();
  if (chance > 12) createbonus();

  player_x = 16;
  player_y = 220;
  bootson = 0;
  protect = 0;
  complete = 0;
  bootcounter = 0;
  deathcounter = 0;
  gravestone = 0;

  while (!_fkeydown(KEY_SPACE)) {
    _fcls();
    _fcolor(255, 255, 0);
    _ftext(320, 180, __kxStrConcat(text_num("Level ", level - 1), KX_STR(" completed")), 1, 0);
    _ftext(320, 240, __kxStrConcat(text_num("You have scored ", score), KX_STR(" points")), 1, 0);
    _ftext(320, 300, KX_STR("Press 'Space' to continue"), 1, 0);
    _fflip(1);
  }
  __kxObjRelease(c);
}

/* The game-over screen: the final score for 1000 frames, then the start screen; Space plays
 * again from level 1, Escape ends the program. */
void gameover(void) {
  if (lives == 1) {
    while (!_fkeydown(KEY_SPACE)) {
      _fcls();
      screencounter = screencounter + 1;
      if (screencounter <= 1000) {
        _fdrawimage(img_gameover, 193, 176, 0);
        _fcolor(128, 128, 128);
        _ftext(240, 128, text_num("final score: ", score), 0, 0);
      }
      if (screencounter > 1000) {
        _fcls();
        _fdrawimage(img_startscreen, 95, 4, 0);
      }
      _fflip(1);
      if (_fkeydown(KEY_ESCAPE)) _fend();
    }
    resetvars();
  }
}

/* A new game: score 0 at level 1 with the coat, one coat stand and an umbrella. */
void resetvars(void) {
  player_x = 16;
  player_y = 220;
  player_f = 0;
  player_vel = 4;
  score = 0;
  complete = 0;
  lives = 0;
  protect = 0;
  level = 1;
  deathcounter = 0;
  screencounter = 0;
  bootcounter = 0;
  gravestone = 0;
  deletetypes();
  createcoat();
  createcoatstands();
  createbrollys();
}

/* Every object of the level goes. */
void deletetypes(void) {
  __kxObjDeleteEach(&type_coat);
  __kxObjDeleteEach(&type_coatstands);
  __kxObjDeleteEach(&type_brollys);
  __kxObjDeleteEach(&type_homer);
  __kxObjDeleteEach(&type_boot);
  __kxObjDeleteEach(&type_bonus);
}
