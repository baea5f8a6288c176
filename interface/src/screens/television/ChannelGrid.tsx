import { useVirtualizer } from '@tanstack/react-virtual';
import { useEffect, useRef, type ReactNode, type UIEvent } from 'react';
import type { LiveChannel } from '../../client/live';
import { mediaGridColumns } from '../../shell/layoutRules';
import { nearEnd } from '../../shell/VirtualMediaGrid';
import { useWindowWidth } from '../../shell/windowSize';
import { CHANNEL_CARD_HEIGHT, LiveChannelCard } from './LiveChannelCard';

const CELL_PADDING = 8;
const SIDE_PADDING = 12;
const BOTTOM_PADDING = 100;
const ROW_HEIGHT = CHANNEL_CARD_HEIGHT + 2 * CELL_PADDING;
const OVERSCAN_ROWS = 2;

interface ChannelGridProps {
  channels: readonly LiveChannel[];
  footer: ReactNode;
  onEndReached: () => void;
}

function ChannelRows({ channels, footer, onEndReached, columns }: ChannelGridProps & { columns: number }) {
  const scroller = useRef<HTMLDivElement>(null);
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: Math.ceil(channels.length / columns),
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN_ROWS,
  });

  // A short first page may not fill the view, so the end can be in sight before any scroll.
  useEffect(() => {
    const element = scroller.current;
    if (element && nearEnd(element)) onEndReached();
  }, [channels.length, onEndReached]);

  const onScroll = (event: UIEvent<HTMLDivElement>) => {
    if (nearEnd(event.currentTarget)) onEndReached();
  };

  return (
    <div
      ref={scroller}
      data-grid="channels"
      onScroll={onScroll}
      style={{ flex: 1, minHeight: 0, overflowY: 'auto', overflowX: 'hidden' }}
    >
      <div style={{ padding: `0 ${SIDE_PADDING}px ${BOTTOM_PADDING}px` }}>
        <div style={{ position: 'relative', height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((row) => (
            <div
              key={row.key}
              style={{
                position: 'absolute',
                top: 0,
                left: 0,
                right: 0,
                transform: `translateY(${row.start}px)`,
                display: 'grid',
                gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
                // Rows fill from the left, as every grid of the application does.
                direction: 'ltr',
              }}
            >
              {channels.slice(row.index * columns, (row.index + 1) * columns).map((channel) => (
                <div key={channel.id} dir="rtl" style={{ padding: CELL_PADDING, minWidth: 0 }}>
                  <LiveChannelCard channel={channel} />
                </div>
              ))}
            </div>
          ))}
        </div>
        {footer}
      </div>
    </div>
  );
}

// Only the rows near the visible area are built. A change of the column count lays the grid out
// anew from its first row.
export function ChannelGrid(props: ChannelGridProps) {
  const columns = mediaGridColumns(useWindowWidth());
  return <ChannelRows key={columns} {...props} columns={columns} />;
}
