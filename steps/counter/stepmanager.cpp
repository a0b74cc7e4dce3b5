#include "stepmanager.h"

StepManager &StepManager::sharedManager()
{
    static StepManager manager;
    return manager;
}

#include "moc_stepmanager.cpp"
