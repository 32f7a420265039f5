/*
 * Runs frames for the objects an engine owns and moves requests made in mid-frame to points where
 * no list is being walked. A new component wakes through wakeComponent, is queued by noteStartable
 * and starts in runStarts; after that forEachLive may call its hooks. In a frame, a destroy only
 * sets flags and fills pending lists, which flushDestroys empties before queued scene loads run.
 * Outside a frame, buildDepth_ and wakeDepth_ decide whether that flush may happen at once.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>

#include "engine/components/Physics2D.h"
#include "engine/io/BackgroundWriter.h"
#include "engine/log/Log.h"

namespace engine {

namespace {
// One slot per thread, so engines working on different threads do not replace each other here. It
// reads nullptr until an engine has worked on the thread.
thread_local Engine* g_current = nullptr;
}

Engine* Engine::current() { return g_current; }

namespace {
std::uint64_t nextInstanceId() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough: fetch_add alone makes the numbers distinct, and no other data is
    // published through the counter.
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Engine::Engine(EngineConfig config)
    : config_(config), instanceId_(nextInstanceId()), bus_(std::make_unique<EventBus>()), prefs_(std::make_unique<Prefs>()),
      physicsBridge_(std::make_unique<PhysicsBridge>(*this)) {
    time_.fixedDeltaTime = config.fixedDeltaTime;
    time_.maximumDeltaTime = config.maximumDeltaTime;
    // Start lists sized for a scene build's worth of components: passes in play allocate nothing.
    startable_.reserve(1024);
    startPass_.reserve(1024);
    startNext_.reserve(1024);
    routines_.reserve(256);
    RoutineMemory::warm();
    // The bus from the initializer list has no trigger observer; this replaces it with one that
    // counts into eventCounts_.
    freshBus();
    g_current = this;
}

Engine::~Engine() {
    Engine* previous = g_current;
    g_current = this;
    // Tear down in reverse creation order so children and late objects go first.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        GameObject& o = **it;
        for (auto& c : o.components_) {
            if (!c->destroyed_) {
                c->destroyed_ = true;
                c->onDestroy();
            }
        }
    }
    // Routines go before the objects, so their coroutine frames are torn down while the components
    // they may refer to still exist.
    routines_.clear();
    updateList_.clear();
    lateUpdateList_.clear();
    fixedUpdateList_.clear();
    objects_.clear();
    bus_->clear();
    // Returns to the engine that was current before, or to nullptr if that was this one, so
    // current() on this thread does not keep a dead pointer.
    g_current = previous == this ? nullptr : previous;
    io::BackgroundWriter::shared().flush();  // what the session saved is on disk when it is gone
}

physics::World& Engine::physics() { return physicsBridge_->world(); }

void Engine::freshBus() {
    bus_ = std::make_unique<EventBus>();
    eventCounts_.reserve(128);
    // Capturing this is possible because an engine can be neither copied nor moved. The totals
    // belong to the engine, so they outlast each bus.
    bus_->setTriggerObserver([this](std::type_index t) {
        for (auto& [type, n] : eventCounts_)
            if (type == t) {
                ++n;
                return;
            }
        eventCounts_.emplace_back(t, 1);
    });
}

std::map<std::string, long long> Engine::eventCounts() const {
    std::map<std::string, long long> out;
    for (const auto& [type, n] : eventCounts_) out[demangledName(type)] += n;
    return out;
}

// Objects ----------------------------------------------------------------------------------------------------

GameObject& Engine::createObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *objects_.back();
    o.serial_ = nextSerial_++;
    if (parent != nullptr) o.transform().setParent(parent, false);
    return o;
}

GameObject& Engine::instantiate(const Prefab& prefab, Transform* parent) {
    // The scope closes after the prefab has returned its root, so the components wake before the
    // caller gets the reference. Inside a scene build or another instantiate they wait for the
    // outermost scope instead.
    BuildScope scope(*this);
    return prefab(*this, parent);
}

GameObject* Engine::find(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->name_ == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Engine::findIncludingInactive(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->name_ == name) return o.get();
    return nullptr;
}

void Engine::destroy(GameObject& object) {
    if (object.destroyed_) return;
    object.destroyed_ = true;
    pendingDestroy_.push_back(&object);
    for (Transform* child : object.transform().children()) destroy(child->gameObject());
    flushDestroysOutsideFrame();
}

void Engine::destroy(Component& component) {
    if (component.destroyed_) return;
    pendingComponentDestroy_.push_back(&component);
    component.destroyed_ = true;
    flushDestroysOutsideFrame();
}

// Outside a frame a destroy happens at once, except while objects are being built or woken: a component
// that destroys its own object in awake() (a copy of an app-long object in a reloaded scene) must not pull
// the object away from the wake that is still using it.
void Engine::flushDestroysOutsideFrame() {
    // A destroy held back by either depth stays in its pending list; ~BuildScope and wakeComponent
    // call this again once they have lowered the depths.
    if (!inFrame_ && buildDepth_ == 0 && wakeDepth_ == 0) flushDestroys();
}

// Marks the topmost ancestor, because performSceneLoad looks at the root's flag alone. Passing a
// child therefore keeps its whole tree.
void Engine::dontDestroyOnLoad(GameObject& object) {
    Transform* root = &object.transform();
    while (root->parent() != nullptr) root = root->parent();
    root->gameObject().persistent_ = true;
}

Engine::BuildScope::BuildScope(Engine& e) : engine_(e) { ++engine_.buildDepth_; }

Engine::BuildScope::~BuildScope() {
    // Scopes nest and the outermost does the work. The depth is already zero while the wakes run,
    // so a component attached by an awake() wakes immediately instead of joining the queue.
    if (--engine_.buildDepth_ == 0) {
        engine_.flushPendingWakes();
        engine_.flushDestroysOutsideFrame();
    }
}

void Engine::flushPendingWakes() {
    // Wakes may add components, which queue again: drain until quiet.
    ++wakeDepth_;
    while (!pendingWakes_.empty()) {
        std::vector<Component*> batch;
        // Swapped out because a scope opened and closed inside a wake drains pendingWakes_ itself;
        // it then finds just its own entries and cannot disturb this walk.
        batch.swap(pendingWakes_);
        for (Component* c : batch) wakeComponent(*c);
    }
    --wakeDepth_;
}

void Engine::wakeInactive(GameObject& object) {
    Engine* previous = g_current;
    g_current = this;
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        Component& c = *object.components()[i];
        if (c.awoken_ || c.destroyed_) continue;
        c.awoken_ = true;
        // The order is fixed here, not at first activation, so a pooled copy later starts
        // according to when it was made. wakeComponent sees awoken_ and does not call awake()
        // again.
        c.wakeOrder_ = nextWakeOrder_++;
        c.awake();
    }
    g_current = previous;
    for (Transform* child : object.transform().children()) wakeInactive(child->gameObject());
}

void Engine::wakeComponent(Component& c) {
    // Nothing is lost for an inactive object: GameObject::refreshActivity calls this again when it
    // becomes active.
    if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
    Engine* previous = g_current;
    g_current = this;
    ++wakeDepth_;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.wakeOrder_ = nextWakeOrder_++;
        c.awake();
    }
    // Only a component that can start needs a start pass (pooled objects coming back started long ago).
    if (!c.started_ && c.enabled_) noteStartable(c);
    // Tested afresh because awake() may have disabled, destroyed or deactivated the component. It
    // may also have switched the object off and on, in which case a nested call has already run
    // onEnable() and enabledState_ prevents a second one.
    if (c.enabled_ && !c.enabledState_ && !c.destroyed_ && c.object_->activeInHierarchy()) {
        c.enabledState_ = true;
        c.onEnable();
    }
    --wakeDepth_;
    g_current = previous;
    // A destroy requested by awake() or onEnable() outside a frame is carried out here once the
    // outermost wake ends, so c must not be used after this call.
    flushDestroysOutsideFrame();
}

// Scenes -----------------------------------------------------------------------------------------------------

void Engine::registerScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

void Engine::loadScene(const std::string& name) {
    if (inFrame_) pendingLoads_.push_back({name, false});
    else performSceneLoad(name, false);
}

void Engine::loadSceneAdditive(const std::string& name) {
    if (inFrame_) pendingLoads_.push_back({name, true});
    else performSceneLoad(name, true);
}

// The name is looked up before anything is torn down, so an unknown one is logged and leaves the
// current scene as it was.
void Engine::performSceneLoad(const std::string& name, bool additive) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        log::error("Scene", "No scene named \"{}\" is registered", name);
        return;
    }
    Engine* previous = g_current;
    g_current = this;
    if (!additive) {
        for (auto& o : objects_) {
            Transform* root = &o->transform();
            while (root->parent() != nullptr) root = root->parent();
            if (!root->gameObject().persistent_ && !o->destroyed_) {
                // Marked by hand because destroy() could flush immediately and shrink objects_
                // during this walk. Children need no recursion, as each object is visited in its
                // own right.
                o->destroyed_ = true;
                pendingDestroy_.push_back(o.get());
            }
        }
        bool wasInFrame = inFrame_;
        inFrame_ = false;
        flushDestroys();
        inFrame_ = wasInFrame;
        // Replaced after the flush, so onDisable() and onDestroy() still reach the old bus, and
        // before the build, so new components subscribe to the new one.
        freshBus();
        // Otherwise 0.015 s left from the old scene plus a first frame of 0.01 s would already
        // trigger a 0.02 s step.
        fixedAccumulator_ = 0.0f;
        sceneName_ = name;
        ++sceneLoads_;
    }
    {
        // The inner block ends the scope, and so runs the wakes, before g_current is put back.
        BuildScope scope(*this);
        it->second(*this);
    }
    g_current = previous;
}

// Destroys ---------------------------------------------------------------------------------------------------

void Engine::flushDestroys() {
    // Handlers may queue further destroys, so this repeats until both lists are empty. Single
    // components go first: they leave components_ before their object's turn, and so do not get
    // onDestroy() twice.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        std::vector<Component*> comps;
        comps.swap(pendingComponentDestroy_);
        for (Component* c : comps) {
            // enabledState_ records that onEnable() ran, so a component that was never enabled
            // gets onDestroy() without onDisable().
            if (c->enabledState_) {
                c->enabledState_ = false;
                c->onDisable();
            }
            stopRoutines(*c);
            c->onDestroy();
            c->life_->alive = false;
            // Hook entries hold raw pointers and must go before the component is freed below.
            for (auto* list : {&updateList_, &lateUpdateList_, &fixedUpdateList_})
                std::erase_if(*list, [c](const HookEntry& e) { return e.component == c; });
            GameObject& o = *c->object_;
            std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        std::vector<GameObject*> objs;
        objs.swap(pendingDestroy_);
        // Routines stopped above may remain in routines_ here. resumeRoutines tests stopped before
        // it touches the owner, then sweeps them out.
        if (objs.empty()) continue;
        for (GameObject* o : objs) {
            for (auto& c : o->components_) {
                if (c->enabledState_) {
                    c->enabledState_ = false;
                    c->onDisable();
                }
                stopRoutines(*c);
            }
            // A second loop, so the object's components have all been disabled before the first
            // onDestroy() runs.
            for (auto& c : o->components_) {
                c->destroyed_ = true;
                c->onDestroy();
                c->life_->alive = false;
            }
            o->life_->alive = false;
        }
        for (GameObject* o : objs) {
            Transform& t = o->transform();
            if (t.parent() != nullptr && !t.parent()->gameObject().destroyed_) std::erase(t.parent()->children_, &t);
        }
        // Must come before objects_ is trimmed, since the test reads through both pointers.
        for (auto* list : {&updateList_, &lateUpdateList_, &fixedUpdateList_})
            std::erase_if(*list, [](const HookEntry& e) { return e.component->destroyed_ || e.object->destroyed_; });
        // An object that is marked but has not had its handlers run still has life_->alive set, so
        // it is kept for now.
        std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_ && !o->life_->alive; });
        physicsBridge_->collectGarbage();
        std::erase_if(routines_, [](const std::unique_ptr<RunningRoutine>& r) { return r->stopped; });
    }
}

// Routines ---------------------------------------------------------------------------------------------------

RoutineHandle Engine::startRoutine(Component& owner, Routine routine) {
    // Zero means nothing was started; real handles count up from 1.
    if (!routine.valid() || !owner.isActiveAndEnabled()) return 0;
    auto r = std::make_unique<RunningRoutine>();
    r->id = nextRoutine_++;
    r->owner = &owner;
    r->ownerLife = owner.life_;
    r->state = std::make_unique<RoutineState>();
    r->state->time = &time_;
    r->state->current = routine.handle();
    routine.handle().promise().state = r->state.get();
    r->root = std::move(routine);
    RoutineHandle id = r->id;
    // The routine's body may start others and make routines_ reallocate. That moves the
    // unique_ptrs, not the RunningRoutine, so ref stays valid.
    RunningRoutine& ref = *r;
    routines_.push_back(std::move(r));
    // Runs at once up to its first wait, like a call.
    ref.state->current.resume();
    if (ref.state->current == nullptr || ref.state->failed) ref.stopped = true;
    return id;
}

// Only marks the entry: a routine may stop itself, and erasing it here would destroy a coroutine
// frame that is still executing. Unknown handles are ignored.
void Engine::stopRoutine(RoutineHandle handle) {
    for (auto& r : routines_)
        if (r->id == handle) r->stopped = true;
}

void Engine::stopRoutines(const Component& owner) {
    for (auto& r : routines_)
        if (r->owner == &owner) r->stopped = true;
}

void Engine::resumeRoutines() {
    // Routines started while resuming wait for the next frame.
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RunningRoutine* r = routines_[i].get();
        if (r->stopped) continue;
        // The shared Lifetime outlives the component, so it is checked before owner is
        // dereferenced. A routine whose owner is disabled at this point ends for good; it does not
        // pause.
        if (!r->ownerLife->alive || !r->owner->isActiveAndEnabled()) {
            r->stopped = true;
            continue;
        }
        if (!routineReady(*r->state, time_)) continue;
        // Cleared before resuming, so that a wait set by the routine's next suspension is not
        // overwritten.
        r->state->wait = WaitKind::None;
        r->state->current.resume();
        if (r->state->current == nullptr || r->state->failed) r->stopped = true;
    }
    std::erase_if(routines_, [](const std::unique_ptr<RunningRoutine>& r) { return r->stopped; });
}

// Frame ------------------------------------------------------------------------------------------------------

void Engine::registerHooks(Component& c) {
    if (c.hooks_ & Component::kUpdate) updateList_.push_back({c.object_, &c});
    if (c.hooks_ & Component::kLateUpdate) lateUpdateList_.push_back({c.object_, &c});
    if (c.hooks_ & Component::kFixedUpdate) fixedUpdateList_.push_back({c.object_, &c});
}

template <typename F>
void Engine::forEachLive(std::vector<HookEntry>& list, F&& f) {
    // Index loop over a fixed count: components added meanwhile join next frame.
    std::size_t n = list.size();
    // A destroy in a frame just sets flags, so the list does not shrink below n. It may grow and
    // reallocate inside f, which is why e is not used after that call.
    for (std::size_t i = 0; i < n; ++i) {
        const HookEntry& e = list[i];
        if (!e.object->hierarchyActive_ || e.object->destroyed_) continue;
        Component* c = e.component;
        if (c->destroyed_ || !c->enabled_ || !c->started_) continue;
        f(*c);
    }
}

// Life and order are copied, so runStarts can sort and reject an entry without reading a component
// that may be freed. Duplicates are harmless: started_ drops the later one.
void Engine::noteStartable(Component& c) { startable_.push_back({&c, c.life_, c.wakeOrder_}); }

void Engine::runStarts() {
    // Starts run in awake order. A start may make more components startable: those woken later than it
    // start in the same pass, the others in the next one. Components that cannot start when their turn
    // comes (disabled again, or their object inactive) are noted again when that changes.
    // The lists are kept from call to call (a start pass in steady play allocates nothing); a nested call,
    // should a start ever cause one, uses lists of its own.
    auto later = [](const Startable& a, const Startable& b) { return a.order > b.order; };
    std::vector<Startable> ownPass, ownNext;
    const bool outermost = !inStartPass_;
    std::vector<Startable>& pass = outermost ? startPass_ : ownPass;
    std::vector<Startable>& next = outermost ? startNext_ : ownNext;
    inStartPass_ = true;
    while (!startable_.empty()) {
        pass.clear();
        pass.swap(startable_);
        // The standard heap keeps its largest element in front; the inverted comparison makes that
        // the lowest wake order.
        std::make_heap(pass.begin(), pass.end(), later);
        next.clear();
        while (!pass.empty()) {
            std::pop_heap(pass.begin(), pass.end(), later);
            Startable s = std::move(pass.back());
            pass.pop_back();
            Component* c = s.component;
            if (!s.life->alive || c->destroyed_ || c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->start();
            for (Startable& n : startable_) {
                // Say orders 2 and 5 are in the pass, and starting 2 makes 7 and 1 startable: 7
                // joins this pass and 1 waits, giving 2, 5, 7, 1.
                if (n.order > s.order) {
                    pass.push_back(std::move(n));
                    std::push_heap(pass.begin(), pass.end(), later);
                } else {
                    next.push_back(std::move(n));
                }
            }
            startable_.clear();
        }
        startable_.swap(next);
    }
    if (outermost) inStartPass_ = false;
}

void Engine::runFixedSteps() {
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // With a 0.02 s step, 0.05 s of game time gives two steps and leaves about 0.01 s for later
    // frames. A zero step would never reduce the accumulator, hence the second test.
    while (fixedAccumulator_ >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0.0f) {
        if (steps == config_.maxFixedStepsPerFrame) {
            fixedAccumulator_ = 0.0f;  // fall behind instead of spiralling
            break;
        }
        float step = time_.fixedDeltaTime;
        fixedAccumulator_ -= step;
        ++steps;
        time_.inFixedStep = true;
        float frameDelta = time_.deltaTime;
        // Code in fixedUpdate() that reads deltaTime gets the step length; the frame's value is
        // put back afterwards.
        time_.deltaTime = step;
        forEachLive(fixedUpdateList_, [](Component& c) { c.fixedUpdate(); });
        physicsBridge_->step(step);
        time_.fixedTime += step;
        time_.deltaTime = frameDelta;
        time_.inFixedStep = false;
        runStarts();
    }
}

void Engine::step(float dt, const InputSnapshot& snapshot) {
    g_current = this;
    inFrame_ = true;

    // Written as a negation so that NaN, which fails every comparison, becomes zero along with
    // negative values.
    if (!(dt >= 0.0f)) dt = 0.0f;
    // With the default cap and a time scale of 0.5, a 0.5 s hitch gives about 0.333 s unscaled and
    // 0.167 s scaled, while realtimeSinceStartup still advances by 0.5 s.
    float raw = std::min(dt, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = raw;
    time_.deltaTime = raw * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += raw;
    time_.realtimeSinceStartup += dt;
    ++time_.frameCount;

    input_.begin(snapshot);
    if (input_.focusLost() || input_.focusGained()) {
        bool pausedNow = input_.focusLost();
        if (pausedNow) prefs_->save();
        notifyPause(pausedNow);
    }
    dispatcher_.drain();

    runStarts();
    runFixedSteps();
    runStarts();
    forEachLive(updateList_, [](Component& c) { c.update(); });
    resumeRoutines();
    forEachLive(lateUpdateList_, [](Component& c) { c.lateUpdate(); });
    bus_->processQueue();

    // From here on loadScene() loads at once instead of queuing.
    inFrame_ = false;
    flushDestroys();
    while (!pendingLoads_.empty()) {
        std::vector<PendingLoad> loads;
        loads.swap(pendingLoads_);
        for (const auto& l : loads) performSceneLoad(l.name, l.additive);
    }
    // The engine that stepped last stays the current one.
}

void Engine::notifyPause(bool paused) {
    // The count is taken first, so objects created by a handler are not notified in this round.
    std::size_t n = objects_.size();
    for (std::size_t i = 0; i < n; ++i) {
        GameObject* o = objects_[i].get();
        if (o->destroyed_ || !o->activeInHierarchy()) continue;
        for (std::size_t j = 0; j < o->components_.size(); ++j)
            if (o->components_[j]->isActiveAndEnabled()) o->components_[j]->onApplicationPause(paused);
    }
}

void Engine::shutdown() {
    // Components are told first, so preferences they change in response are included in the save,
    // and the flush comes after both.
    notifyPause(true);
    prefs_->save();
    io::BackgroundWriter::shared().flush();  // what the game saved is on disk before the program goes on or ends
}

}  // namespace engine
