import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useEffect, useLayoutEffect, useRef, type ReactNode, type UIEvent } from 'react';
import { mediaCardWidth, mediaGridColumns, tabContentWidth } from './layoutRules';
import { MediaCard } from './MediaCard';
import type { MediaCardItem } from './mediaCardText';
import { isTvApp } from './theme';
import { useWindowWidth } from './windowSize';

const CELL_PADDING = 8;
const SIDE_PADDING = 12;
const BOTTOM_PADDING = 100;
// Poster (2 : 3) plus the card's fixed lines: 12 + 24 title, 2 + 18 meta, 8 below.
const CARD_TEXT_HEIGHT = 64;
const OVERSCAN_ROWS = 2;
// Scrolling within this share of the visible height from the end asks for more.
const END_REACHED_THRESHOLD = 0.45;

export function mediaGridRowHeight(cardWidth: number): number {
  return cardWidth * 1.5 + CARD_TEXT_HEIGHT + 2 * CELL_PADDING;
}

export function nearEnd(element: { scrollTop: number; scrollHeight: number; clientHeight: number }): boolean {
  const left = element.scrollHeight - element.scrollTop - element.clientHeight;
  return left < END_REACHED_THRESHOLD * element.clientHeight;
}

interface MediaGridRowProps {
  items: readonly MediaCardItem[];
  columns: number;
  cardWidth: number;
}

// One row of the grid: equal cells filled from the left, each card keeping to the left of its cell.
function MediaGridRowView({ items, columns, cardWidth }: MediaGridRowProps) {
  const cells: ReactNode[] = [];
  for (let column = 0; column < columns; column += 1) {
    const item = items[column];
    cells.push(
      <div
        key={item ? item.id : `empty-${column}`}
        style={{ flex: '1 1 0', minWidth: 0, padding: CELL_PADDING, display: 'flex', justifyContent: 'flex-start' }}
      >
        {item ? <MediaCard item={item} width={cardWidth} /> : null}
      </div>,
    );
  }
  return <div style={{ display: 'flex', direction: 'ltr' }}>{cells}</div>;
}

// Rows are cut from the item list afresh on every scroll, so they compare by their items.
function sameRow(before: MediaGridRowProps, after: MediaGridRowProps): boolean {
  return (
    before.columns === after.columns &&
    before.cardWidth === after.cardWidth &&
    before.items.length === after.items.length &&
    before.items.every((item, index) => item === after.items[index])
  );
}

export const MediaGridRow = memo(MediaGridRowView, sameRow);

export interface MediaGridLayout {
  columns: number;
  cardWidth: number;
}

// Columns follow the window, card widths the tab content beside or above the bar.
export function useMediaGridLayout(): MediaGridLayout {
  const width = useWindowWidth();
  const columns = mediaGridColumns(width);
  return { columns, cardWidth: mediaCardWidth(tabContentWidth(width, isTvApp), columns) };
}

interface VirtualMediaGridProps {
  items: readonly MediaCardItem[];
  paddingTop: number;
  footer?: ReactNode;
  onEndReached?: () => void;
}

function VirtualRows({
  items,
  paddingTop,
  footer,
  onEndReached,
  columns,
  cardWidth,
}: VirtualMediaGridProps & MediaGridLayout) {
  const scroller = useRef<HTMLDivElement>(null);
  const rows = Math.ceil(items.length / columns);
  const rowHeight = mediaGridRowHeight(cardWidth);
  // One virtualizer for the life of the grid, read afresh on every draw.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: OVERSCAN_ROWS,
    paddingStart: paddingTop,
  });

  // Rows are sized from the card width, which follows the window even when the column count stays.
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
      data-grid="media"
      onScroll={onScroll}
      style={{ flex: 1, minHeight: 0, overflowY: 'auto', overflowX: 'hidden' }}
    >
      <div style={{ padding: `0 ${SIDE_PADDING}px ${BOTTOM_PADDING}px` }}>
        <div style={{ position: 'relative', height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((row) => (
            <div
              key={row.key}
              data-index={row.index}
              style={{ position: 'absolute', top: 0, left: 0, right: 0, transform: `translateY(${row.start}px)` }}
            >
              <MediaGridRow
                items={items.slice(row.index * columns, (row.index + 1) * columns)}
                columns={columns}
                cardWidth={cardWidth}
              />
            </div>
          ))}
        </div>
        {footer}
      </div>
    </div>
  );
}

// Only the rows near the visible area are built, however many items there are. A change of the
// column count lays the grid out anew from its first row.
export function VirtualMediaGrid(props: VirtualMediaGridProps) {
  const layout = useMediaGridLayout();
  return <VirtualRows key={layout.columns} {...props} {...layout} />;
}
