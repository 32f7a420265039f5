/*
 * Copies sprite ids out of the engine's catalogue into named slots, so that game code such as the
 * inner circle and the obstacles can read a field instead of searching by name. Each key must
 * match the catalogue's spelling and case exactly. A slot holds kNoSprite until this has run, and
 * a second run overwrites them all.
 */
#include "game/core/SpriteManager.h"

void SpriteManager::assignFrom(const engine::SpriteCatalogue& c) {
    circleObstacle = c.find("circleObstacle");
    WhiteCircle = c.find("WhiteCircle");
    RoundSquare = c.find("RoundSquare");
    RoundSquareAllBlack = c.find("RoundSquareAllBlack");
    RoundedTriangle = c.find("RoundedTriangle");
    RoundedTriangle_allBlack = c.find("RoundedTriangle_allBlack");
    Tube = c.find("Tube");
    tubeAllBlack = c.find("tubeAllBlack");
    ShortBlast = c.find("ShortBlast");
    SpikedCenterLarge = c.find("SpikedCenterLarge");
    MegaJump = c.find("MegaJump");
    filledStar = c.find("filledStar");
    Magnet = c.find("Magnet");
    Plus = c.find("Plus");
    Thunderbolt = c.find("Thunderbolt");
    Star = c.find("Star");
    Explode = c.find("Explode");
    BlackHole = c.find("BlackHole");
    SoundIconOn = c.find("SoundIconOn");
    SoundIconOff = c.find("SoundIconOff");
    MusicIconOn = c.find("MusicIconOn");
    MusicIconOff = c.find("MusicIconOff");
    leaderboardIcon_android = c.find("leaderboardIcon_android");
    achievementIcon_android = c.find("achievementIcon_android");
    heartIcon = c.find("heartIcon");
}
