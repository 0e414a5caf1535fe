// A button that opens a floating menu in a layer above the page, placed so
// that it stays inside the window.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { Icon, type IconName } from "../icons";
import { layerHost } from "../helpers";

// The open menu's close, for the items inside it.
const CloseMenu = createContext<() => void>(() => undefined);
export const useCloseMenu = () => useContext(CloseMenu);

export type PopoverPlace = { left: number; top: number; width: number; maxHeight: number; above: boolean };

/** Where the menu goes, given the trigger's box, the viewport and the menu's own size. */
export function placePopover(
  trigger: { left: number; right: number; top: number; bottom: number },
  viewport: { width: number; height: number },
  menu: { width: number; height: number },
  align: "start" | "end",
): PopoverPlace {
  const maxWidth = viewport.width - 16;
  const width = Math.min(maxWidth, Math.max(Math.min(220, maxWidth), menu.width));
  const below = viewport.height - trigger.bottom - 14;
  const aboveSpace = trigger.top - 14;
  const above = below < menu.height && aboveSpace > below;
  const maxHeight = above ? aboveSpace : below;
  const height = Math.min(menu.height, maxHeight);
  const top = above ? trigger.top - 6 - height : trigger.bottom + 6;
  let left = align === "start" ? trigger.left : trigger.right - width;
  left = Math.max(8, Math.min(left, viewport.width - 8 - width));
  return { left, top, width, maxHeight, above };
}

export type PopoverProps = {
  label: string;
  trigger: ReactNode;
  className?: string;
  menuClassName?: string;
  align?: "start" | "end";
  disabled?: boolean;
  children: (close: () => void) => ReactNode;
};

export function Popover({ label, trigger, className, menuClassName, align = "end", disabled, children }: PopoverProps) {
  // The layer the open menu is put in (found from the trigger as it opens); null while closed.
  const [host, setHost] = useState<Element | null>(null);
  const open = host !== null;
  const [place, setPlace] = useState<PopoverPlace | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setHost(null), []);
  // A closed menu forgets its place, so it is measured afresh when it opens again.
  const [placedOpen, setPlacedOpen] = useState(open);
  if (placedOpen !== open) {
    setPlacedOpen(open);
    if (!open) setPlace(null);
  }
  // A trigger that becomes disabled closes its menu.
  if (disabled && open) setHost(null);

  const measure = useCallback(() => {
    const t = button.current?.getBoundingClientRect();
    const m = menu.current;
    if (!t || !m) return;
    setPlace(
      placePopover(t, { width: window.innerWidth, height: window.innerHeight }, { width: m.scrollWidth, height: m.scrollHeight }, align),
    );
  }, [align]);

  useLayoutEffect(() => {
    if (open) measure();
  }, [open, measure]);

  // The menu stays hidden until it has its place, and a hidden element takes
  // no focus: its first item gets the focus once the menu shows, once an opening.
  const placed = place !== null;
  useLayoutEffect(() => {
    if (!placed) return;
    menu.current?.querySelector<HTMLElement>("button:not([disabled]), input:not([disabled])")?.focus();
  }, [placed]);

  const closeToTrigger = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== "Escape" || !open) return;
    event.preventDefault();
    event.stopPropagation();
    setHost(null);
    button.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node;
      if (button.current?.contains(target) || menu.current?.contains(target)) return;
      setHost(null);
    };
    const onScroll = (event: Event) => {
      if (menu.current && event.target instanceof Node && menu.current.contains(event.target)) return;
      measure();
    };
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(() => measure()) : null;
    if (menu.current) observer?.observe(menu.current);
    document.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", onScroll, true);
    return () => {
      observer?.disconnect();
      document.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", onScroll, true);
    };
  }, [open, measure]);

  const style = place
    ? { left: place.left, top: place.top, minWidth: place.width, maxWidth: window.innerWidth - 16, maxHeight: place.maxHeight }
    : { left: 0, top: 0, visibility: "hidden" as const };
  return (
    <>
      <button
        ref={button}
        type="button"
        className={`popover-trigger${className ? ` ${className}` : ""}`}
        aria-label={label}
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => setHost(open ? null : layerHost(button.current))}
        onKeyDown={closeToTrigger}
      >
        {trigger}
      </button>
      {open
        ? createPortal(
            <div
              ref={menu}
              role="menu"
              aria-label={label}
              className={`popover-menu${place?.above ? " is-above" : ""}${menuClassName ? ` ${menuClassName}` : ""}`}
              style={style}
              onKeyDown={closeToTrigger}
            >
              <CloseMenu.Provider value={close}>{children(close)}</CloseMenu.Provider>
            </div>,
            host,
          )
        : null}
    </>
  );
}

export type MenuItemProps = {
  icon?: IconName;
  /** Shown muted at the end of the item. */
  hint?: ReactNode;
  /** Makes the item one choice of several, marked with a check while chosen. */
  checked?: boolean;
  onSelect: () => void;
  children: ReactNode;
};

/** One item of a popover's menu: choosing it closes the menu, then runs `onSelect`. */
export function MenuItem({ icon, hint, checked, onSelect, children }: MenuItemProps) {
  const close = useCloseMenu();
  const choice = checked !== undefined;
  return (
    <button
      type="button"
      role={choice ? "menuitemradio" : "menuitem"}
      aria-checked={choice ? checked : undefined}
      className="popover-item"
      onClick={() => {
        close();
        onSelect();
      }}
    >
      {icon ? <Icon name={icon} size={14} /> : null}
      {children}
      {hint !== undefined ? <span className="popover-hint">{hint}</span> : null}
      {checked ? <Icon name="check" size={14} className="popover-hint" /> : null}
    </button>
  );
}
