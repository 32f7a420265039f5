#pragma once

// The engine: owns the scene's objects and runs one frame per step(dt, input), in this order:
//   1. input snapshot taken; work posted by other threads runs (Dispatcher)
//   2. start() for components created since the last frame
//   3. fixed steps while the scaled-time accumulator holds a whole step: fixedUpdate, physics integrate,
//      trigger callbacks (enter, stay, exit, in a stable order); start() for components created meanwhile
//   4. start() for any still unstarted, then update()
//   5. routines resume
//   6. lateUpdate()
//   7. deferred destroys (onDisable, onDestroy, removal)
//   8. pending scene load (replacing: every object not kept with dontDestroyOnLoad goes; a fresh event bus)
// Rendering reads the scene after step() returns.
//
// Objects and components created during a phase are merged at fixed points: they are never added to a list
// that is being walked, and they first update on the next frame (after their start()).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Sprite.h"

namespace engine {

namespace physics {
class World;
}
class PhysicsBridge;

using SceneBuilder = std::function<void(Engine&)>;
// A template for instantiate(): builds an object (with children) and returns its root.
using Prefab = std::function<GameObject&(Engine&, Transform* parent)>;

struct EngineConfig {
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int maxFixedStepsPerFrame = 8;  // beyond this the simulation falls behind rather than spiralling
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that is stepping now (or the last one created): the global accessor for code without a
    // component at hand, such as static game operations.
    static Engine* current();

    // Frame ------------------------------------------------------------------------------------------------
    void step(float dt, const InputSnapshot& input = {});

    // Objects ----------------------------------------------------------------------------------------------
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    GameObject& instantiate(const Prefab& prefab, Transform* parent = nullptr);
    // First active object with this name, in creation order (nullptr if none).
    GameObject* find(std::string_view name) const;
    GameObject* findIncludingInactive(std::string_view name) const;
    template <typename T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (const auto& o : objects_) {
            if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy())) continue;
            if (T* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : objects_) {
            if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy())) continue;
            for (T* t : o->getComponents<T>()) out.push_back(t);
        }
        return out;
    }
    // Marks for removal at the end of the frame (children go too). Destroyed objects stop updating at once.
    void destroy(GameObject& object);
    void destroy(Component& component);
    // Keeps a root object (and its children) alive across replacing scene loads.
    void dontDestroyOnLoad(GameObject& object);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::size_t objectCount() const { return objects_.size(); }

    // Scenes -----------------------------------------------------------------------------------------------
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(const std::string& name) const { return scenes_.count(name) != 0; }
    // Loads at the end of the current frame (or at once when called outside a frame).
    void loadScene(const std::string& name);
    void loadSceneAdditive(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    int sceneLoadCount() const { return sceneLoads_; }
    // Different for every engine made in this process (an address can be reused, this cannot).
    std::uint64_t instanceId() const { return instanceId_; }
    // Runs awake() now for the object's (and its children's) components that have not woken, though the
    // object is inactive: pools wake their copies when they make them, so that a copy's first use in play
    // does no creation work. onEnable() and start() still wait for the object to become active.
    void wakeInactive(GameObject& object);
    // While alive, components added to objects wait for the scope's end to run awake()/onEnable(), so a
    // whole group of objects exists before any of them wakes (scene builds and instantiate use it).
    class BuildScope {
    public:
        explicit BuildScope(Engine& e);
        ~BuildScope();
    private:
        Engine& engine_;
    };

    // Services ---------------------------------------------------------------------------------------------
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    const Input& input() const { return input_; }
    EventBus& bus() { return *bus_; }
    Prefs& prefs() { return *prefs_; }
    void setPrefs(std::unique_ptr<Prefs> prefs) { prefs_ = std::move(prefs); }
    // The audio output (a silent one unless the platform sets its own, which must outlive the engine).
    AudioSystem& audio() { return audio_ != nullptr ? *audio_ : silentAudio_; }
    void setAudio(AudioSystem* audio) { audio_ = audio; }
    Dispatcher& dispatcher() { return dispatcher_; }
    SpriteCatalogue& sprites() { return sprites_; }
    const SpriteCatalogue& sprites() const { return sprites_; }
    physics::World& physics();
    PhysicsBridge& physicsBridge() { return *physicsBridge_; }

    // How far game time has gone from the last physics step towards the next one (0..1): bodies are drawn
    // that far between the poses of their last step.
    float fixedStepFraction() const {
        return time_.fixedDeltaTime > 0.0f ? clamp01(fixedAccumulator_ / time_.fixedDeltaTime) : 0.0f;
    }

    // Game time controls (also reachable through time()).
    void setTimeScale(float s) { time_.timeScale = s < 0.0f ? 0.0f : s; }
    void setFixedDeltaTime(float s) { time_.fixedDeltaTime = s > 1e-5f ? s : 1e-5f; }

    // Application ------------------------------------------------------------------------------------------
    // Whether the game wants typed text (a name field is being edited): the platform then reports typed
    // text in the input snapshot and shows its text-entry aids.
    void setTextInput(bool on) { textInput_ = on; }
    bool textInputWanted() const { return textInput_; }
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    int targetFrameRate = 60;
    // Saves preferences and tells components the app is going away.
    void shutdown();

    // Statistics -------------------------------------------------------------------------------------------
    // Triggers per record type over the engine's life, across scene loads.
    std::map<std::string, long long> eventCounts() const;
    long long routineCount() const { return static_cast<long long>(routines_.size()); }

    // Routines (used by Component) -------------------------------------------------------------------------
    RoutineHandle startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopRoutines(const Component& owner);

private:
    friend class GameObject;
    friend class Component;
    friend class BuildScope;
    // The component may start now (woken or enabled, not started yet).
    void noteStartable(Component& c);

    struct RunningRoutine {
        static void* operator new(std::size_t size) { return RoutineMemory::take(size); }
        static void operator delete(void* p, std::size_t size) noexcept { RoutineMemory::give(p, size); }
        RoutineHandle id;
        Component* owner;
        std::shared_ptr<Lifetime> ownerLife;
        Routine root;
        std::unique_ptr<RoutineState> state;
        bool stopped = false;
    };

    void wakeComponent(Component& c);
    void flushPendingWakes();
    void runStarts();
    void runFixedSteps();
    void resumeRoutines();
    void flushDestroys();
    void flushDestroysOutsideFrame();
    void performSceneLoad(const std::string& name, bool additive);
    void freshBus();
    struct HookEntry {
        GameObject* object;  // checked first: most entries of an idle pool are skipped on it alone
        Component* component;
    };
    void registerHooks(Component& c);
    // Tells every live component that the application lost (true) or regained focus.
    void notifyPause(bool paused);
    template <typename F>
    void forEachLive(std::vector<HookEntry>& list, F&& f);

    EngineConfig config_;
    std::uint64_t instanceId_;
    Time time_;
    Input input_;
    std::unique_ptr<EventBus> bus_;
    std::unique_ptr<Prefs> prefs_;
    SilentAudioSystem silentAudio_;
    AudioSystem* audio_ = nullptr;
    Dispatcher dispatcher_;
    SpriteCatalogue sprites_;
    std::unique_ptr<PhysicsBridge> physicsBridge_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    // Components by the per-frame hooks they override, in creation order; destroyed ones leave at the
    // end-of-frame flush.
    std::vector<HookEntry> updateList_, lateUpdateList_, fixedUpdateList_;
    std::vector<GameObject*> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<Component*> pendingWakes_;
    struct Startable {
        Component* component;
        std::shared_ptr<Lifetime> life;
        std::uint64_t order;
    };
    // Components that became able to start since the last start pass; checked again when it runs.
    std::vector<Startable> startable_;
    std::vector<Startable> startPass_, startNext_;  // runStarts' lists, kept for their capacity
    bool inStartPass_ = false;
    std::uint64_t nextWakeOrder_ = 1;
    int buildDepth_ = 0;
    int wakeDepth_ = 0;  // inside awake()/onEnable() calls
    std::uint64_t nextSerial_ = 1;
    bool inFrame_ = false;
    float fixedAccumulator_ = 0.0f;

    std::map<std::string, SceneBuilder> scenes_;
    std::string sceneName_;
    struct PendingLoad {
        std::string name;
        bool additive;
    };
    std::vector<PendingLoad> pendingLoads_;
    int sceneLoads_ = 0;

    std::vector<std::unique_ptr<RunningRoutine>> routines_;
    RoutineHandle nextRoutine_ = 1;

    // Kept in a small flat list (a few dozen record types), reserved up front: counting allocates nothing.
    std::vector<std::pair<std::type_index, long long>> eventCounts_;
    bool quitRequested_ = false;
    bool textInput_ = false;
    bool paused_ = false;
};

}  // namespace engine
