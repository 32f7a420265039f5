#include "tests/support/GameFixture.h"

void GameFixture::clearField() {
    engine->find("Main")->getComponent<ObstacleManager>()->setEnabled(false);
    if (PoolManager::obstaclePool)
        for (engine::GameObject* o : PoolManager::obstaclePool->all()) o->setActive(false);
}
