// Showing and hiding the pet window: one step at a time on one chain, so show
// and hide never overlap, and a hide waits 1.5 s so a bubble that comes right
// after the last one closed finds the window still there.
export const HIDE_DELAY_MS = 1500;

export type ShowHideDeps = {
  show: () => Promise<unknown>;
  hide: () => Promise<unknown>;
  stopVoice: () => void;
  onShown: (key: number | null) => void;
  onHidden: () => void;
  log?: (text: string, failure: unknown) => void;
};

export function createShowHide(deps: ShowHideDeps) {
  let chain: Promise<void> = Promise.resolve();
  let version = 0;
  let cancelWait: (() => void) | null = null;
  const log = deps.log ?? ((text, failure) => console.error(text, failure));

  const wait = (ms: number) =>
    new Promise<boolean>((done) => {
      const timer = setTimeout(() => {
        cancelWait = null;
        done(true);
      }, ms);
      cancelWait = () => {
        clearTimeout(timer);
        cancelWait = null;
        done(false);
      };
    });

  return {
    /** A change of whether the window is wanted, or of the bubble it is wanted for. */
    change(wanted: boolean, key: number | null): void {
      const mine = ++version;
      cancelWait?.();
      chain = chain.then(async () => {
        try {
          if (wanted) {
            await deps.show();
            deps.onShown(key);
          } else {
            if (!(await wait(HIDE_DELAY_MS)) || mine !== version) return;
            await deps.hide();
            deps.stopVoice();
            deps.onHidden();
          }
        } catch (failure) {
          log("Could not show or hide Nilo", failure);
        }
      });
    },
    /** Resolves once every queued step ran (tests). */
    settled: () => chain,
  };
}
