import { useVirtualizer } from '@tanstack/react-virtual';
import { useEffect, useLayoutEffect, useRef, type CSSProperties, type ReactNode, type UIEvent } from 'react';

const SIDE_PADDING = 12;
const BOTTOM_PADDING = 100;
const OVERSCAN_ROWS = 2;
// Scrolling within this share of the visible height from the end asks for more.
const END_REACHED_THRESHOLD = 0.45;

export function nearEnd(element: { scrollTop: number; scrollHeight: number; clientHeight: number }): boolean {
  const left = element.scrollHeight - element.scrollTop - element.clientHeight;
  return left < END_REACHED_THRESHOLD * element.clientHeight;
}

interface VirtualGridRowsProps<Item> {
  // Names the scroller for the suites and benchmarks that look for it.
  grid: string;
  items: readonly Item[];
  columns: number;
  rowHeight: number;
  paddingTop?: number;
  footer?: ReactNode;
  onEndReached?: () => void;
  rowStyle?: CSSProperties;
  renderRow: (items: readonly Item[]) => ReactNode;
}

// A scroller that builds only the rows of `columns` items near the visible area, and asks for
// more when its end comes near.
export function VirtualGridRows<Item>({
  grid,
  items,
  columns,
  rowHeight,
  paddingTop,
  footer,
  onEndReached,
  rowStyle,
  renderRow,
}: VirtualGridRowsProps<Item>) {
  const scroller = useRef<HTMLDivElement>(null);
  // One virtualizer for the life of the grid, read afresh on every draw.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: Math.ceil(items.length / columns),
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: OVERSCAN_ROWS,
    paddingStart: paddingTop,
  });

  // Rows may be sized from the window, which can change while the column count stays.
  useLayoutEffect(() => {
    virtualizer.measure();
  }, [virtualizer, rowHeight]);

  // A short first page may not fill the view, so the end can be in sight before any scroll.
  useEffect(() => {
    const element = scroller.current;
    if (element && onEndReached && nearEnd(element)) onEndReached();
  }, [items.length, onEndReached]);

  const onScroll = (event: UIEvent<HTMLDivElement>) => {
    if (onEndReached && nearEnd(event.currentTarget)) onEndReached();
  };

  return (
    <div
      ref={scroller}
      data-grid={grid}
      onScroll={onScroll}
      style={{ flex: 1, minHeight: 0, overflowY: 'auto', overflowX: 'hidden' }}
    >
      <div style={{ padding: `0 ${SIDE_PADDING}px ${BOTTOM_PADDING}px` }}>
        <div style={{ position: 'relative', height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((row) => (
            <div
              key={row.key}
              data-index={row.index}
              style={{
                position: 'absolute',
                top: 0,
                left: 0,
                right: 0,
                transform: `translateY(${row.start}px)`,
                ...rowStyle,
              }}
            >
              {renderRow(items.slice(row.index * columns, (row.index + 1) * columns))}
            </div>
          ))}
        </div>
        {footer}
      </div>
    </div>
  );
}
