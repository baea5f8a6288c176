import { useVirtualizer } from '@tanstack/react-virtual';
import { useRef, type ReactNode } from 'react';

// Enough entries either side of the view that a short list is built whole and a long one stays
// a few dozen elements, whatever its length.
const OVERSCAN_ENTRIES = 10;

interface VirtualListProps<Item> {
  // Names the scroller for the suites and benchmarks that look for it.
  name: string;
  // The list's accessible name.
  label: string;
  items: readonly Item[];
  keyOf: (item: Item) => string;
  // A first guess only: each entry is measured once it is drawn.
  estimatedHeight: number;
  gap: number;
  padding: number;
  renderItem: (item: Item) => ReactNode;
}

// A scroller that builds only the entries near the visible area, each as tall as its content,
// announced as a list of all its entries (position and size on each, since most are not built).
export function VirtualList<Item>({
  name,
  label,
  items,
  keyOf,
  estimatedHeight,
  gap,
  padding,
  renderItem,
}: VirtualListProps<Item>) {
  const scroller = useRef<HTMLDivElement>(null);
  // One virtualizer for the life of the list, read afresh on every draw.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => estimatedHeight,
    // Keyed by item, so measured heights and a card's own state follow it when the list changes.
    getItemKey: (index) => {
      const item = items[index];
      return item === undefined ? index : keyOf(item);
    },
    gap,
    paddingStart: padding,
    paddingEnd: padding,
    overscan: OVERSCAN_ENTRIES,
  });
  return (
    <div ref={scroller} data-list={name} style={{ flex: 1, minHeight: 0, overflowY: 'auto', overflowX: 'hidden' }}>
      <div role="list" aria-label={label} style={{ position: 'relative', height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((entry) => {
          const item = items[entry.index];
          if (item === undefined) return null;
          return (
            <div
              key={entry.key}
              ref={virtualizer.measureElement}
              data-index={entry.index}
              role="listitem"
              aria-posinset={entry.index + 1}
              aria-setsize={items.length}
              style={{
                position: 'absolute',
                top: 0,
                insetInline: padding,
                transform: `translateY(${entry.start}px)`,
              }}
            >
              {renderItem(item)}
            </div>
          );
        })}
      </div>
    </div>
  );
}
