// The pet window's root: its state, the connection, the data it keeps fresh,
// showing and fitting the window, the bubble queue and what the robot shows.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from "react";
import {
  api,
  eventNames,
  isDesktop,
  listenEvent,
  retranslate,
  startPetState,
  subscribeAll,
  subscribeEvent,
  translate,
  useLanguage,
  type NudgeKind,
  type PetState,
  type Prefs,
  type Profile,
} from "../../shared";
import { actionSoundAllowed, bubbleMoment, bubbleVoice, clipDurationMs, family, mouthOpening, playUiSound, usePetVoice, type VoiceName } from "../../shared/voice";
import { startWindowDrag } from "../../shared/helpers";
import { createBrain, idleDelay, noteStoryStarted, pickStory, type IdleContext } from "../behaviour/brain";
import { PetPointer, zoneAt } from "../behaviour/pointer";
import { useStoryStage, type Offset } from "../behaviour/stage";
import { breakIntro, introStory, stillStory, type Story } from "../behaviour/stories";
import { createPetMessages } from "../bubbles/messages";
import { currentBubble, dropBubble, queueBubble, queuePreview, queueUnasked, replaceBubble, showNow, type Bubble, type BubbleInput } from "../bubbles/queue";
import { SpeechBubble } from "../bubbles/SpeechBubble";
import { useBubbleLife, useMessageVoice, useSpeaking } from "../bubbles/hooks";
import { startPetConnection } from "./connection";
import { RobotSlot } from "./RobotSlot";
import { activityDuration } from "../activities";
import { robotView } from "./robotView";
import { createShowHide } from "./showHide";
import { fitInOrder } from "./windowFit";
import { QuickInput } from "../quick/QuickInput";
import { createTypedInput } from "../quick/submit";
import { useQuickBox } from "../quick/useQuickBox";
import { QuickMenu, type MenuKeys } from "../panels/QuickMenu";
import { RemindersPanel } from "../panels/RemindersPanel";
import { faceGlow, pendingCount, petStatusText } from "./status";

type Open = "none" | "menu" | "panel" | "quick";

/** The page's monotonic clock, which the idle brain runs on. */
const pageNow = () => performance.now();
const WOKE_UP_MS = 180_000;
const POINTER_FRESH_MS = 1500;
const CHASE_POLL_MS = 250;
const CHASE_POINTER_MS = 100;
const clampUnit = (v: number) => Math.min(1, Math.max(-1, v));
const gazeOf = (o: Offset) => ({ x: clampUnit(o.x / 100), y: clampUnit(o.y / 100) });

/** The window stands 2 px above the work area's bottom and is 8 px taller than its column. */
const FLOOR_GAP = 2;
const FIT_SLACK = 8;
const MAX_WINDOW = 720;
const MIN_COLUMN = 160;

/** The tallest column that keeps the whole window on the work area of its screen. */
function columnRoom(): number {
  const area = window.screen?.availHeight || MAX_WINDOW;
  return Math.max(MIN_COLUMN, Math.min(MAX_WINDOW, area - FLOOR_GAP) - FIT_SLACK);
}

function useMedia(query: string): boolean {
  const [matches, setMatches] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const follow = () => setMatches(list.matches);
    list.addEventListener("change", follow);
    return () => list.removeEventListener("change", follow);
  }, [query]);
  return matches;
}

export function PetWindow() {
  useLanguage();
  const desktop = isDesktop();
  const [prefs, setPrefs] = useState<Prefs | null>(null);
  const [profile, setProfile] = useState<Profile | null>(null);
  const [pet, setPet] = useState<PetState>(startPetState);
  const [bubbles, setBubbles] = useState<Bubble[]>([]);
  const [todayOpen, setTodayOpen] = useState(0);
  const [missedCount, setMissedCount] = useState(0);
  const [breakTimers, setBreakTimers] = useState<Partial<Record<NudgeKind, number>>>({});
  const [open, setOpen] = useState<Open>("none");
  const [onboarding, setOnboarding] = useState<1 | 2 | null>(null);
  const [activity, setActivity] = useState("none");
  const [facing, setFacing] = useState<"left" | "right" | "front">("front");
  const [runCount, setRunCount] = useState(0);
  const [shown, setShown] = useState(true);
  const [shownFor, setShownFor] = useState<number | null>(null);
  const [docVisible, setDocVisible] = useState(() => !document.hidden);
  const osReducedMotion = useMedia("(prefers-reduced-motion: reduce)");
  const [greeted, setGreeted] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);
  const [, setTick] = useState(0);

  const hidesItself = desktop && (prefs?.showOnlyWhenNeeded ?? false);
  const visible = hidesItself ? shown : docVisible;
  const reducedMotion = osReducedMotion || (prefs?.reducedMotion ?? false);
  const [wokeUp, setWokeUp] = useState(false);
  const [fallingAwake, setFallingAwake] = useState(false);
  const asleep = pet.away && !wokeUp;
  const still = pet.meeting || pet.dnd || asleep || reducedMotion || !visible;
  const size = prefs?.robotSize ?? 96;
  const roam = prefs?.roam ?? true;
  const glow = faceGlow(prefs?.screenTheme);

  // What the callbacks below read without being rebuilt on every render.
  const live = useRef({ prefs, profile, pet, hidesItself, breakTimers, reducedMotion });
  live.current = { prefs, profile, pet, hidesItself, breakTimers, reducedMotion };

  const nextKey = useRef(1);
  const ops = useMemo(() => {
    const put = (op: (q: readonly Bubble[], b: Bubble) => Bubble[]) => (input: BubbleInput) => {
      const key = nextKey.current++;
      setBubbles((q) => op(q, { ...input, key }));
      return key;
    };
    return { queueBubble: put(queueBubble), queueUnasked: put(queueUnasked), queuePreview: put(queuePreview), showNow: put(showNow) };
  }, []);
  const drop = useCallback((key: number) => setBubbles((q) => dropBubble(q, key)), []);
  const robotBox = useRef<HTMLDivElement>(null);
  // The panel takes the focus when opened to be used (menu tile, badge, a bubble's Show),
  // not when the quick input shows the list beside what is being typed.
  const [panelFocus, setPanelFocus] = useState(true);
  const openPanel = useCallback(() => {
    setPanelFocus(true);
    setOpen("panel");
  }, []);
  const dropQuestions = useCallback(() => setBubbles((q) => q.filter((b) => b.question === undefined)), []);

  // A bubble about a reminder or a task follows what is done to it elsewhere.
  const queueNow = useRef(bubbles);
  queueNow.current = bubbles;
  const followChanges = useCallback(
    (scope: string) => {
      void messages.followChanges(scope, queueNow.current).then((changes) => {
        if (changes.size === 0) return;
        setBubbles((q) => [...changes].reduce((acc, [key, input]) => replaceBubble(acc, key, input), q));
      });
    },
    // messages is made once with the queue operations.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const loadToday = useCallback(() => {
    api.remindersToday().then((t) => setTodayOpen(t.open.length), () => undefined);
  }, []);

  const messages = useMemo(
    () =>
      createPetMessages({
        ...ops,
        personality: () => live.current.profile?.personality ?? "buddy",
        chattiness: () => live.current.profile?.chattiness ?? "normal",
        snoozeMinutes: () => live.current.prefs?.snoozeMinutes ?? 10,
        hidesItself: () => live.current.hidesItself,
        breakTimers: () => live.current.breakTimers,
        openPanel,
        closePanel: () => setOpen((o) => (o === "panel" ? "none" : o)),
        reloadToday: loadToday,
        setOnboarding,
      }),
    [ops, loadToday, openPanel],
  );

  // ---- the story stage and the idle brain ----
  const brain = useRef(createBrain(pageNow()));
  const lastPointer = useRef<{ x: number; y: number; at: number } | null>(null);
  const stageBox = useRef<HTMLDivElement>(null);
  /** The offset of a page point from the robot's head: the stage's centre, 0.35 of its height from the top. */
  const offsetFromStage = useCallback((x: number, y: number): Offset | null => {
    const box = stageBox.current?.getBoundingClientRect();
    if (!box) return null;
    return { x: x - (box.left + box.width / 2), y: y - (box.top + box.height * 0.35) };
  }, []);
  const readCursor = useCallback(async (): Promise<Offset | null> => {
    if (desktop) return api.petCursor(live.current.prefs?.robotSize ?? 96).catch(() => null);
    const p = lastPointer.current;
    return p && Date.now() - p.at <= POINTER_FRESH_MS ? offsetFromStage(p.x, p.y) : null;
  }, [desktop, offsetFromStage]);
  const stage = useStoryStage({ robotSize: size, roam, cursor: readCursor });
  const storyRun = useRef(0);
  const [storyBusy, setStoryBusy] = useState(false);
  const storyBusyRef = useRef(false);
  const runStory = stage.runStory;
  const cancelStory = stage.cancelStory;
  /** Runs a story and follows whether it still runs; a newer story or a cancel ends the old one. */
  const startStory = useCallback(
    (story: Story): Promise<void> => {
      const mine = ++storyRun.current;
      storyBusyRef.current = true;
      setStoryBusy(true);
      return runStory(story).finally(() => {
        if (storyRun.current !== mine) return;
        storyBusyRef.current = false;
        setStoryBusy(false);
      });
    },
    [runStory],
  );
  const stopStory = useCallback(
    (settle: boolean) => {
      if (!storyBusyRef.current) return;
      storyRun.current++;
      storyBusyRef.current = false;
      setStoryBusy(false);
      void cancelStory(settle);
    },
    [cancelStory],
  );

  // ---- quick input, menu and panel ----
  const quick = useQuickBox(open === "quick", prefs?.defaultTime);
  const [focusKey, setFocusKey] = useState(0);
  const quickRef = useRef(quick);
  quickRef.current = quick;
  const openQuickInput = useCallback(() => {
    quickRef.current.clearToast();
    setOpen("quick");
    setFocusKey((n) => n + 1);
  }, []);
  const closeQuickInput = useCallback(() => {
    quickRef.current.clearToast();
    quickRef.current.resetFlags();
    setOpen((o) => (o === "quick" ? "none" : o));
  }, []);
  const closeMenu = useCallback(() => setOpen((o) => (o === "menu" ? "none" : o)), []);
  /** An interface sound, when the settings and the moment allow one. */
  const playActionSound = useCallback((name: string) => {
    const p = live.current.prefs;
    if (p && actionSoundAllowed(p.actionSounds, p.voiceVolume, live.current.pet)) playUiSound(name, p.voiceVolume);
  }, []);
  const typed = useMemo(
    () =>
      createTypedInput({
        showNow: ops.showNow,
        showError: messages.showError,
        sayLine: messages.sayLine,
        line: messages.line,
        startFocus: messages.startFocus,
        boxText: () => quickRef.current.textRef.current,
        setBoxText: (text) => quickRef.current.setText(text),
        openInput: openQuickInput,
        closeInput: closeQuickInput,
        showToast: (toast) => quickRef.current.showToast(toast),
        playSound: playActionSound,
        endOnboarding: () => setOnboarding(null),
        dropQuestions,
        now: () => new Date(),
        defaultTime: () => live.current.prefs?.defaultTime,
      }),
    [ops, messages, openQuickInput, closeQuickInput, playActionSound, dropQuestions],
  );

  // ---- one-shot activities ----
  const activityTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const playActivity = useCallback((act: string, ms: number = activityDuration(act), settle = true) => {
    if (live.current.reducedMotion && act === "walk") return;
    if (act === "celebrate") noteStoryStarted(brain.current, "victory", pageNow(), Math.random);
    stopStory(settle);
    clearTimeout(activityTimer.current);
    setActivity(act);
    setRunCount((n) => n + 1);
    if (ms > 0) {
      activityTimer.current = setTimeout(() => {
        setActivity("none");
        setFacing("front");
      }, ms);
    }
  }, [stopStory]);
  useEffect(() => () => clearTimeout(activityTimer.current), []);

  const playStory = useCallback(
    (story: Story) => {
      clearTimeout(activityTimer.current);
      setActivity("none");
      noteStoryStarted(brain.current, story.id, pageNow(), Math.random);
      void startStory(live.current.reducedMotion ? stillStory(story) : story);
    },
    [startStory],
  );

  // ---- data ----
  const loadPrefs = useCallback(() => api.prefsGet().then(setPrefs, messages.showError), [messages]);
  const loadProfile = useCallback(() => api.profileGet().then(setProfile, messages.showError), [messages]);
  const loadMissed = useCallback(() => api.nudgesMissed().then((m) => setMissedCount(m.length), messages.showError), [messages]);
  const loadTimers = useCallback(() => {
    api.nudgesGet().then((list) => setBreakTimers(Object.fromEntries(list.map((n) => [n.kind, n.timerSeconds]))), () => undefined);
  }, []);

  useEffect(() => {
    void loadPrefs();
    void loadProfile();
    loadToday();
    void loadMissed();
    loadTimers();
    const offChanged = subscribeEvent(eventNames.changed, (scope) => {
      const all = scope === "all";
      if (all) setGreeted(false);
      if (all || scope === "prefs") void loadPrefs();
      if (all || scope === "profile") void loadProfile();
      if (all || scope === "reminders") loadToday();
      if (all || scope === "activity") void loadMissed();
      if (all || scope === "nudges") loadTimers();
      if (all || scope === "reminders" || scope === "work") followChanges(scope);
    });
    const offQuick = subscribeEvent(eventNames.quickAdd, () => {
      openQuickInput();
      void api.counterBump("quick_input_opened");
    });
    return () => {
      offChanged();
      offQuick();
    };
  }, [loadPrefs, loadProfile, loadToday, loadMissed, loadTimers, openQuickInput, followChanges]);

  useEffect(() => {
    if (pet.held > 0) loadToday();
  }, [pet.held, loadToday]);

  // ---- connection ----
  useEffect(
    () =>
      startPetConnection({
        subscribe: (l) =>
          subscribeAll([
            () => listenEvent(eventNames.message, l.message),
            () => listenEvent(eventNames.focusRequest, l.focus),
            () => listenEvent(eventNames.state, l.state),
          ]),
        petReady: () => api.petReady(),
        onMessage: (m) => messages.handleMessage(m),
        onFocus: (minutes) => messages.startFocus(minutes),
        onState: setPet,
        onBanner: setBanner,
      }),
    [messages],
  );

  useEffect(() => {
    const follow = () => setDocVisible(!document.hidden);
    document.addEventListener("visibilitychange", follow);
    return () => document.removeEventListener("visibilitychange", follow);
  }, []);

  // ---- greeting and onboarding ----
  useEffect(() => {
    if (!prefs || !profile || greeted) return;
    setGreeted(true);
    if (!prefs.onboarded) setOnboarding(1);
    else if (!pet.meeting && !pet.dnd && !pet.away && !pet.focus) playActivity("wave");
  }, [prefs, profile, greeted, pet, playActivity]);

  // ---- the current bubble ----
  const queued = currentBubble(bubbles, pet);
  const current: Bubble | null = onboarding ? { key: -onboarding, ...messages.onboardingBubble(onboarding) } : queued;
  const currentKey = current?.key ?? null;
  const speakingKey = hidesItself && shownFor !== currentKey ? null : currentKey;
  const introduced = useRef(new Set<number>());
  const currentRef = useRef(current);
  currentRef.current = current;
  const clearStage = stage.clearStage;
  const runIntro = useCallback(
    async (key: number) => {
      const bubble = currentRef.current?.key === key ? currentRef.current : null;
      const intro = bubble?.intro ? (introStory(bubble.intro) ?? breakIntro(bubble.intro)) : null;
      if (!intro || introduced.current.has(key) || live.current.reducedMotion || document.hidden) {
        introduced.current.add(key);
        storyRun.current++;
        storyBusyRef.current = false;
        setStoryBusy(false);
        await clearStage();
        return;
      }
      clearTimeout(activityTimer.current);
      setActivity("none");
      await startStory(intro);
      introduced.current.add(key);
    },
    [clearStage, startStory],
  );
  const ready = useSpeaking(speakingKey, runIntro, reducedMotion);
  const displayed = speakingKey !== null ? current : null;

  // The bubble's own act plays once when it becomes ready.
  const [bubbleAct, setBubbleAct] = useState<{ key: number; act: string } | null>(null);
  useEffect(() => {
    if (!ready || !displayed || displayed.hold || !displayed.act || displayed.act === "type") return;
    const act = displayed.act;
    const key = displayed.key;
    setBubbleAct({ key, act });
    const ms = activityDuration(act);
    if (ms <= 0) return;
    const timer = setTimeout(() => setBubbleAct((b) => (b?.key === key ? null : b)), ms);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, displayed?.key]);

  useBubbleLife(onboarding ? null : (queued?.key ?? null), ready, onboarding ? undefined : queued?.ttlMs, () => {
    if (!queued) return;
    drop(queued.key);
    queued.onTimeout?.();
  });

  // ---- voice ----
  const voice = usePetVoice(prefs?.voiceEnabled ?? false, prefs?.voiceVolume ?? 65, pet, visible);
  const menuOpen = open === "menu";
  const panelOpen = open === "panel";
  const quickOpen = open === "quick";
  let clip: VoiceName | null = null;
  if (current) {
    if (onboarding) clip = family("hello");
    else if (prefs?.voiceMoments?.[bubbleMoment(current)] !== false) clip = bubbleVoice(current);
  }
  useMessageVoice(currentKey, ready && !panelOpen && !menuOpen && prefs !== null && visible, clip, voice.speak);

  // ---- show and hide ----
  const showHide = useMemo(
    () =>
      createShowHide({
        show: () => api.petShow(),
        hide: () => api.petHide(),
        stopVoice: () => voiceStop.current(),
        onShown: (key) => {
          setShown(true);
          setShownFor(key);
        },
        onHidden: () => {
          setShown(false);
          setShownFor(null);
        },
      }),
    [],
  );
  const voiceStop = useRef(voice.stop);
  voiceStop.current = voice.stop;
  const wanted = !hidesItself || currentKey !== null || open !== "none";
  const wantedFor = hidesItself ? currentKey : null;
  useEffect(() => {
    if (!desktop || !prefs) return;
    showHide.change(wanted, wantedFor);
    // Only a change of these two steps the chain.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [desktop, prefs !== null, wanted, wantedFor, showHide]);

  // ---- clearing rules and the focus tick ----
  useEffect(() => {
    clearTimeout(activityTimer.current);
    setActivity("none");
    setFacing("front");
  }, [displayed?.key]);
  useEffect(() => {
    if (still) {
      playActivity("none");
      setFacing("front");
    }
  }, [still, playActivity]);
  const focusActive = pet.focus !== null;
  useEffect(() => {
    if (focusActive || open !== "none") playActivity("none");
  }, [focusActive, open, playActivity]);
  useEffect(() => {
    if (!pet.focus) return;
    const endsAt = pet.focus.endsAtMs;
    let timer: ReturnType<typeof setTimeout>;
    const arm = () => {
      const remaining = endsAt - Date.now();
      if (remaining <= 0) return;
      timer = setTimeout(() => {
        setTick((n) => n + 1);
        arm();
      }, (remaining % 60_000) + 50);
    };
    arm();
    return () => clearTimeout(timer);
  }, [pet.focus]);

  useEffect(() => {
    document.documentElement.style.setProperty("--face-glow", glow);
  }, [glow]);

  // ---- waking up ----
  // A robot picked up while asleep stays awake while the user is away, for a while.
  useEffect(() => {
    if (!wokeUp) return;
    if (!pet.away) {
      setWokeUp(false);
      return;
    }
    const timer = setTimeout(() => setWokeUp(false), WOKE_UP_MS);
    return () => clearTimeout(timer);
  }, [wokeUp, pet.away]);

  // ---- the mouse ----
  const onboarded = prefs?.onboarded === true;
  const canReact = !still && !focusActive && current === null && open === "none";
  const watchAllowed = canReact && !storyBusy && activity === "none" && onboarded;
  const mouse = useRef({ open, onboarding, canReact, watchAllowed, asleep, stageAct: stage.step?.act ?? "none" });
  mouse.current = { open, onboarding, canReact, watchAllowed, asleep, stageAct: stage.step?.act ?? "none" };
  const speak = voice.speak;
  const pointer = useMemo(() => {
    return new PetPointer({
      now: pageNow,
      random: Math.random,
      onboarding: () => mouse.current.onboarding !== null,
      canReact: () => mouse.current.canReact,
      sleepy: () => mouse.current.asleep || mouse.current.stageAct === "nap" || mouse.current.stageAct === "doze",
      roam: () => live.current.prefs?.roam ?? true,
      toggleMenu: () => {
        const opening = mouse.current.open !== "menu";
        playActionSound(opening ? "open" : "tap");
        setOpen(opening ? "menu" : "none");
      },
      closeMenu,
      escape: () => {
        closeMenu();
        playActivity("none");
      },
      playActivity,
      cancelStory: (settle) => stopStory(settle),
      playStory,
      speak: (moment, name) => {
        if (live.current.prefs?.voiceMoments?.[moment] !== false) speakRef.current(family(name), "reaction");
      },
      startDrag: startWindowDrag,
      settle: () => api.petSettle(),
      setWokeUp: () => setWokeUp(true),
      setFallingAwake,
    });
  }, [playActivity, stopStory, playStory, closeMenu, playActionSound]);
  const speakRef = useRef(speak);
  speakRef.current = speak;
  useEffect(() => () => pointer.dispose(), [pointer]);

  // ---- the idle loop ----
  const idleAllowed = onboarded && displayed === null && open === "none" && activity === "none" && !storyBusy && !still;
  const chattiness = profile?.chattiness ?? "normal";
  const resting = pet.resting;
  useEffect(() => {
    if (!idleAllowed) return;
    let alive = true;
    let timer: ReturnType<typeof setTimeout>;
    const wait = () => {
      const context: IdleContext = { roam, resting, focus: focusActive, chattiness, hour: new Date().getHours() };
      timer = setTimeout(async () => {
        if (document.hidden) return;
        const offset = context.focus ? null : await api.petCursor(size).catch(() => null);
        if (!alive) return;
        if (!context.focus && pointer.watchCursor(offset)) return;
        const story = pickStory(brain.current, context, pageNow(), Math.random);
        if (story) playStory(story);
        else wait();
      }, idleDelay(brain.current, context, pageNow(), Math.random));
    };
    wait();
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [idleAllowed, focusActive, resting, roam, size, chattiness, pointer, playStory]);

  // ---- the chase gaze ----
  const [chaseLook, setChaseLook] = useState<{ x: number; y: number } | null>(null);
  const chasing = stage.story?.id === "catch" && !still;
  const lastGazeAt = useRef(0);
  useEffect(() => {
    setChaseLook(null);
    if (!chasing || !desktop) return;
    let alive = true;
    let timer: ReturnType<typeof setTimeout>;
    const ask = async () => {
      const at = await api.petCursor(size).catch(() => null);
      if (!alive) return;
      if (at) {
        const gaze = gazeOf(at);
        setChaseLook((g) => (g && g.x === gaze.x && g.y === gaze.y ? g : gaze));
      } else {
        setChaseLook(null);
        pointer.cursorAway();
      }
      timer = setTimeout(() => void ask(), CHASE_POLL_MS);
    };
    void ask();
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [chasing, desktop, size, pointer]);

  const onPagePointerMove = (event: PointerEvent) => {
    if (!desktop) lastPointer.current = { x: event.clientX, y: event.clientY, at: Date.now() };
    const offset = offsetFromStage(event.clientX, event.clientY);
    if (!offset) return;
    if (chasing && !desktop && Date.now() - lastGazeAt.current >= CHASE_POINTER_MS) {
      lastGazeAt.current = Date.now();
      setChaseLook(gazeOf(offset));
    }
    if (Math.hypot(offset.x, offset.y) > 240) {
      pointer.cursorAway();
      return;
    }
    if (event.buttons !== 0 || !mouse.current.watchAllowed) return;
    pointer.watchCursor(offset);
  };
  const robotZone = (event: { clientY: number; currentTarget: Element }) => {
    const box = event.currentTarget.getBoundingClientRect();
    return zoneAt(event.clientY - box.top, box.height);
  };
  const onRobotKey = (event: KeyboardEvent) => {
    if (pointer.key(event.key)) event.preventDefault();
  };

  // ---- fitting the window ----
  const column = useRef<HTMLDivElement>(null);
  // The column never asks for more than the work area holds, so the menu and
  // the panel scroll inside rather than push the window's top off the screen.
  const [room, setRoom] = useState(columnRoom);
  useEffect(() => {
    const follow = () => setRoom(columnRoom());
    window.addEventListener("resize", follow);
    return () => window.removeEventListener("resize", follow);
  }, []);
  useEffect(() => {
    const element = column.current;
    if (!element) return;
    const ask = fitInOrder((height) => api.petFit(height));
    const fit = () => ask(Math.ceil(element.getBoundingClientRect().height) + FIT_SLACK);
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // ---- drawing ----
  const bubbleShown = displayed !== null && ready && !menuOpen && !panelOpen;
  const view = robotView({
    bubble: ready ? displayed : null,
    bubbleReady: ready,
    bubbleAct: bubbleAct && displayed && bubbleAct.key === displayed.key ? bubbleAct.act : null,
    story: stage.step,
    stageHeading: stage.heading,
    chaseLook,
    activity,
    facing,
    pet,
    asleep,
    draggedAwake: fallingAwake,
    typing: quick.typing,
    menuOpen,
    still,
    reducedMotion,
    visible,
  });
  const status = menuOpen ? null : petStatusText(pet, Date.now());
  const pending = pendingCount(todayOpen, pet.held, missedCount);
  const menuKeys: MenuKeys = { add: prefs?.shortcut, ...prefs?.navigationShortcuts };
  // Picked once per opening, so the line does not change under the reader.
  const emptyLine = useMemo(() => (panelOpen ? (messages.line("empty_today") ?? translate("Nothing due today.")) : ""), [panelOpen, messages]);
  const showBadge = pending > 0 && !bubbleShown && !panelOpen && !menuOpen;

  const statusAction = () => {
    if (!status?.button) return null;
    if (status.button === "stop") {
      return { label: translate("Stop"), run: () => api.focusStop().then(() => messages.sayLine("focus_stopped"), messages.showError) };
    }
    if (status.button === "turnOff") return { label: translate("Turn off"), run: () => api.dndSet(false).catch(() => undefined) };
    return { label: translate("Resume"), run: () => api.nudgesPause(0).then(() => undefined, messages.showError) };
  };
  const pill = statusAction();

  const onClickCapture = (event: MouseEvent) => {
    const button = (event.target as Element).closest?.("button");
    if (!button || (button as HTMLButtonElement).disabled) return;
    playActionSound(button.getAttribute("data-sound") || "tap");
  };

  const finish = (bubble: Bubble, then?: () => void) => () => {
    if (bubble.key > 0) drop(bubble.key);
    then?.();
  };

  const playback = voice.playback;
  const stageVoice = playback
    ? { clip: playback.clip, startedAt: playback.startedAt, lengthMs: clipDurationMs(playback.clip), mouthAt: (now: number) => mouthOpening(playback, now) }
    : null;

  return (
    <main
      className={reducedMotion ? "pet-root pet-motion-off" : "pet-root"}
      style={{ ["--face-glow" as string]: glow }}
      onClickCapture={onClickCapture}
      onPointerMove={onPagePointerMove}
      onPointerLeave={() => pointer.cursorAway()}
    >
      <h1 className="visually-hidden">Nilo</h1>
      <div className="pet-column" ref={column} style={{ maxHeight: room }}>
        {banner && (
          <div className="pet-banner glass" role="alert">
            {retranslate(translate(banner))}
          </div>
        )}
        {menuOpen ? (
          <QuickMenu
            pet={pet}
            hours={prefs}
            left={pending}
            keys={menuKeys}
            onClose={closeMenu}
            onEscape={() => {
              closeMenu();
              robotBox.current?.focus();
            }}
            onAdd={openQuickInput}
            onToday={openPanel}
            onWork={(page) => void api.workspaceOpen(page).catch(messages.showError)}
            onSticky={() => void api.noteStickyNew().catch(messages.showError)}
            onSettings={() => void api.settingsOpen().catch(messages.showError)}
            onPause={(minutes) => void api.nudgesPause(minutes).catch(messages.showError)}
            onQuiet={(on) => void api.dndSet(on).then(() => messages.sayLine(on ? "dnd_on" : "dnd_off"), messages.showError)}
            onFocus={(minutes) => void messages.startFocus(minutes)}
            onFocusStop={() => void api.focusStop().then(() => messages.sayLine("focus_stopped"), messages.showError)}
          />
        ) : panelOpen ? (
          <RemindersPanel
            emptyLine={emptyLine}
            takeFocus={panelFocus}
            onClose={() => setOpen((o) => (o === "panel" ? "none" : o))}
            onEscape={() => {
              setOpen((o) => (o === "panel" ? "none" : o));
              robotBox.current?.focus();
            }}
            onError={messages.showError}
            onStartBreak={({ kind, ids }) => api.nudgeStartMissed(kind, ids).then((id) => messages.startMissedBreak(kind, id))}
          />
        ) : bubbleShown && displayed ? (
          <div className="bubble-wrap" style={stage.previewStyle}>
            <SpeechBubble
              key={displayed.key}
              text={displayed.text}
              actions={(displayed.actions ?? []).map((a) => ({ ...a, onClick: finish(displayed, a.onClick) }))}
              onDismiss={onboarding ? undefined : finish(displayed, displayed.onDismiss)}
              countdown={displayed.countdown ? { ...displayed.countdown, onEnd: finish(displayed, displayed.countdown.onEnd) } : undefined}
            />
          </div>
        ) : null}
        {(quickOpen || quick.toast) && (
          <QuickInput
            value={quickOpen ? quick.text : (quick.toast?.text ?? "")}
            onChange={quick.setText}
            onSubmit={(text) => void typed.submitTyped(text)}
            onFocusChange={quick.onFocusChange}
            onToggleList={() => {
              setPanelFocus(false);
              setOpen((o) => (o === "panel" ? "quick" : "panel"));
            }}
            listOpen={panelOpen}
            onClose={closeQuickInput}
            preview={quick.preview}
            done={!quickOpen && quick.toast !== null}
            focusKey={focusKey}
          />
        )}
        {status && (
          <div className="pet-status glass" role="status">
            <span className="pet-status-dot" aria-hidden="true" />
            <span className="pet-status-text">{status.text}</span>
            {pill && (
              <button type="button" className="pet-status-button" onClick={() => void pill.run()}>
                {pill.label}
              </button>
            )}
          </div>
        )}
        <div
          className="pet-stage"
          ref={stageBox}
          style={{ width: size * 1.3, ...stage.previewStyle }}
          data-pet-motion=""
          data-story={bubbleShown ? "message" : (stage.story?.id ?? "idle")}
          data-action={view.activity}
          data-pose={view.pose}
          data-speaking={playback ? "true" : "false"}
        >
          <div
            ref={robotBox}
            className="pet-robot"
            role="button"
            tabIndex={0}
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            aria-label={translate("{0}. Click for the quick menu, double-click the head or belly for a reaction, drag to move.", ["Nilo"])}
            title={translate("Click for the menu · double-click or stroke the head · drag to move")}
            style={{ width: size * 1.3 }}
            onPointerDown={(e) => {
              // The moves of a press belong to the robot even when they leave its drawing.
              if (e.button === 0) e.currentTarget.setPointerCapture?.(e.pointerId);
              pointer.down(e.button, { x: e.screenX, y: e.screenY });
            }}
            onPointerMove={(e) => void pointer.move({ x: e.screenX, y: e.screenY }, e.buttons, robotZone(e))}
            onPointerUp={() => pointer.up()}
            onPointerCancel={() => pointer.up()}
            onPointerLeave={() => pointer.leave()}
            onClick={(e) => pointer.click(e.detail)}
            onDoubleClick={(e) => pointer.doubleClick(robotZone(e))}
            onKeyDown={onRobotKey}
          >
            <RobotSlot
              size={size}
              glow={glow}
              {...view}
              countdown={displayed?.countdown ? { endsAt: displayed.countdown.endsAt, seconds: displayed.countdown.seconds } : null}
              voice={stageVoice}
              restartKey={runCount + stage.run}
            />
          </div>
          {showBadge && (
            <button
              type="button"
              className="left-badge"
              aria-label={translate("{0} pending actions. Show them", [pending])}
              onClick={openPanel}
            >
              {pending}
            </button>
          )}
        </div>
      </div>
    </main>
  );
}
